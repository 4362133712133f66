#pragma once

#include "engine/core/Component.h"

#include <string_view>

namespace dc {

class Button;
class GameObject;
class Text;

// What a shop list item of a chat or emoji pack has in common: its price, its buy button and the
// owned state.
class ShopItem : public Component {
public:
    GameObject* priceGroup = nullptr; // the price label and its coin icon
    Text* priceText = nullptr;
    Text* chatName = nullptr;
    Button* button = nullptr;
    Text* buttonText = nullptr;
    int price = 0;
    int index = 0;

protected:
    void ShowPrice(int itemPrice);
    // Shows the item as owned when `packList` holds its index.
    void ShowOwnedIf(std::string_view packList);
    void ShowOwned(bool hidePrice);
    // Pays the price (or opens the not-enough-coins dialog: false then).
    bool Pay();
};

} // namespace dc
