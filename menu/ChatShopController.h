#pragma once

#include "menu/ShopItem.h"

#include <vector>

namespace dc {

// One chat pack of the shop: its name, price and six phrase bubbles.
class ChatShopController : public ShopItem {
public:
    std::vector<GameObject*> bubbles; // each with a text child

    void fillData(int packIndex);
    void buyChat();
    // Records the item's index as a bought emoji pack (the price label stays shown).
    void buyEmoji();
};

} // namespace dc
