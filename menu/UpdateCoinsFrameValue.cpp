/*
 * Polls the local balance on a repeating timer and rewrites the label only when the number has
 * changed.
 */
#include "menu/UpdateCoinsFrameValue.h"

#include "account/MyPlayerData.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

#include <cstdlib>

namespace dc {

std::string UpdateCoinsFrameValue::Format(int coins) {
    if (coins == 0) return "0";
    // Widening first keeps the absolute value of the smallest int representable.
    std::string digits = std::to_string(std::llabs(static_cast<long long>(coins)));
    if (digits.size() < 2) digits.insert(0, "0");
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A space goes in wherever a multiple of three digits remains: in 12500 that is before
        // index 2, giving "12 500".
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
        grouped += digits[i];
    }
    return coins < 0 ? "-" + grouped : grouped;
}

void UpdateCoinsFrameValue::Start() {
    if (!text) text = gameObject().GetComponent<Text>();
    InvokeRepeating("Check", kCheckSeconds, kCheckSeconds, [this] { Check(); });
}

void UpdateCoinsFrameValue::Check() {
    const int balance = LocalPlayerData().GetCoins();
    // An empty currentValue equals no number, so the first check writes even a balance of 0.
    if (currentValue == balance) return;
    currentValue = balance;
    if (text) text->text = Format(balance);
}

} // namespace dc
