#pragma once

namespace dc {

class GameObject;
class SceneArt;

// The shop's chat-pack and emoji-pack lists (two columns of items) in their tab panels.
void BuildShopLists(GameObject& chatPanel, GameObject& emojiPanel, SceneArt& art);

} // namespace dc
