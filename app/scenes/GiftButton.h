#pragma once

namespace dc {

class GameObject;
class SceneArt;

// The menu's hourly video gift (`WatchVideoCoins`) in `menu`, with its reward window on `canvas`
// that offers a second video.
void BuildGiftButton(GameObject& menu, GameObject& canvas, SceneArt& art);

} // namespace dc
