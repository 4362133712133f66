/*
 * Turns a timer's remaining fraction into a stepped, tinted ring and a seconds text, and skips
 * calls that change neither input.
 */
#include "matchscreen/CountdownRing.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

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

void CountdownRing::Show(float count, float playerTime) {
    const float fill = std::clamp(count, 0.0f, 1.0f);
    const float turnSeconds = std::max(playerTime, 1.0f);
    // A paused or waiting timer shows the same as in the last frame.
    if (fill == shownFill_ && turnSeconds == shownTurnSeconds_) return;
    shownFill_ = fill;
    shownTurnSeconds_ = turnSeconds;
    const float steps = turnSeconds * kStepsPerSecond;
    // Rounds up, so the ring never shows less than the count: 20 seconds make 100 steps, and a
    // fill of 0.473 shows as 0.48.
    const float shown = std::ceil(fill * steps) / steps;
    if (ring) {
        ring->fillAmount = shown;
        ring->color = Tint(shown);
    }
    // The small subtraction keeps float noise just above a whole number from showing one second
    // too many.
    const int secondsLeft = int(std::ceil(fill * turnSeconds - 0.001f));
    if (seconds && secondsLeft != shownSeconds_) seconds->text = std::to_string(secondsLeft);
    shownSeconds_ = secondsLeft;
}

} // namespace dc
