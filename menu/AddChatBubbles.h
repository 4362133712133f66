#pragma once

#include "engine/core/Component.h"

#include <functional>

namespace dc {

class ChatShopController;
class EmojiShopController;
class GameObject;

// Fills the shop's chat list when it starts: one item per chat pack.
class AddChatBubbles : public Component {
public:
    GameObject* container = nullptr;
    std::function<ChatShopController&(GameObject& container)> itemPrefab;

    void Start() override;
};

// Fills the shop's emoji list when it starts: one item per paid emoji pack.
class AddEmojiBubbles : public Component {
public:
    GameObject* container = nullptr;
    std::function<EmojiShopController&(GameObject& container)> itemPrefab;

    void Start() override;
};

} // namespace dc
