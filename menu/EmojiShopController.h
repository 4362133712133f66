#pragma once

#include "menu/ShopItem.h"

#include <functional>
#include <memory>
#include <vector>

namespace dc {

struct Sprite;

// One paid emoji pack of the shop: item i sells sprite pack i + 1 (pack 0 is free for everyone)
// and is recorded in "Emoji" as i.
class EmojiShopController : public ShopItem {
public:
    GameObject* parent = nullptr; // holds the pack's emoji images
    // Makes one emoji image under the parent.
    std::function<void(GameObject& parent, std::shared_ptr<Sprite> sprite)> emojiPrefab;
    std::vector<std::shared_ptr<Sprite>> emojiSprites;
    int emojiPerPack = 0;
    int packsCount = 0;

    void fillData(int packIndex);
    void buyEmoji();
};

} // namespace dc
