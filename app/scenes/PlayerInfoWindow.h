#pragma once

namespace dc {

class GameObject;
class PlayerInfoController;
class SceneArt;

// The player-information window's avatar, name and statistics rows, wired into `info`; the
// menu and the match scene add their own buttons.
void BuildPlayerInfoContents(GameObject& window, SceneArt& art, PlayerInfoController& info);

} // namespace dc
