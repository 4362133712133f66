#pragma once

namespace dc {

class GameObject;
class SceneArt;

// The fortune wheel's contents inside `window`: the rotating wheel with its sectors, the pointer,
// the spin buttons and the counters, run by a FortuneWheelManager on the window.
void BuildFortuneWheelContents(GameObject& window, SceneArt& art);

} // namespace dc
