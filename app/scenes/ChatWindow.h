#pragma once

namespace dc {

class GameGUIController;
class GameObject;
class SceneArt;

// The in-match chat window's message and emoji grids, run by a ChatWindowController on `window`.
void BuildChatWindowContents(GameObject& window, SceneArt& art, GameGUIController& screen);

} // namespace dc
