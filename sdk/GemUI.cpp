/*
 * Writes a balance to two optional labels, as gems and as dollars, with the dollar amount cut to a
 * set number of decimals.
 */
#include "sdk/GemUI.h"

#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "wire/maker/RequestSigning.h"

#include <cmath>
#include <limits>

namespace dc {

void GemUI::SetGem(int value) {
    if (GemLabel) GemLabel->text = std::to_string(value);
    if (MoneyLabel) MoneyLabel->text = "$ " + maker::ValueText(GetMoney(static_cast<float>(value)));
}

float GemUI::GetMoney(float value) {
    // The quotient in single precision, then cut: 1234 gems at 1000 per dollar give 1.233.
    float money = value / Gem * Money;
    double power = std::pow(10.0, static_cast<double>(Decimal));
    double scaled = static_cast<double>(money) * power;
    // Casting a double outside the int32 range is undefined, so it is checked first. With three
    // decimals the limit is about 2147483 dollars; beyond it the gem count comes back unconverted.
    if (!std::isfinite(scaled) || scaled > std::numeric_limits<int32_t>::max() ||
        scaled < std::numeric_limits<int32_t>::min()) {
        Debug::LogWarning("GemUI: cannot convert " + maker::ValueText(value) + " gems to money");
        return value;
    }
    return static_cast<float>(static_cast<int32_t>(scaled) / power);
}

} // namespace dc
