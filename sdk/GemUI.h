#pragma once

#include "engine/core/Component.h"

namespace dc {

class Text;

// Shows a Gem balance and what it is worth in dollars.
class GemUI : public Component {
public:
    Text* GemLabel = nullptr;
    Text* MoneyLabel = nullptr;
    float Gem = 1000; // `Gem` gems are worth `Money` dollars
    float Money = 1;
    float Decimal = 3; // decimals kept (cut, not rounded)

    void SetGem(int value);
    float GetMoney(float value);
};

} // namespace dc
