#include "matchscreen/CountdownRing.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "matchscreen/UpdatePlayerTimer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace dc {
namespace {

Color Tint(float left) {
    const Color green = Color::FromBytes(46, 204, 64), yellow = Color::FromBytes(255, 200, 0),
                red = Color::FromBytes(235, 50, 50);
    return left > 0.5f ? Color::Lerp(yellow, green, (left - 0.5f) * 2) : Color::Lerp(red, yellow, left * 2);
}

} // namespace

void CountdownRing::Update() {
    auto* timer = gameObject().GetComponent<UpdatePlayerTimer>();
    if (!timer || !timer->timer) return;
    const float fill = std::clamp(timer->timer->fillAmount, 0.0f, 1.0f);
    const float turnSeconds = std::max(timer->playerTime, 1.0f);
    const float steps = turnSeconds * kStepsPerSecond;
    const float shown = std::ceil(fill * steps) / steps;
    if (ring) {
        ring->fillAmount = shown;
        ring->color = Tint(shown);
    }
    if (seconds) seconds->text = std::to_string(int(std::ceil(fill * turnSeconds - 0.001f)));
}

} // namespace dc
