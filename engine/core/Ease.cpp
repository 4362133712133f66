/*
 * Turns linear progress into eased progress. Evaluate settles the two ends, then picks a curve by
 * the enum. Most families are written once as an in-curve, from which `out` and InOut derive the
 * other forms by mirroring; bounce starts from its out-curve instead.
 */
#include "engine/core/Ease.h"

#include <cmath>
#include <numbers>

namespace dc {

namespace {
constexpr float kBack = 1.70158f; // the usual 10% overshoot
constexpr float kPi = std::numbers::pi_v<float>;

// Four parabolas of equal steepness, each shifted to its own centre and lifted so that neighbours
// meet at 1. The second is centred at 1.5/2.75 and reaches 0.5/2.75 to each side: 7.5625 *
// (0.5/2.75)^2 is 0.25, plus 0.75 gives 1.
float OutBounce(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// In-out from an in-curve: the first half speeds up, the second mirrors it.
template <class In>
float InOut(float t, In in) {
    // With quad, 0.25 gives 0.25 / 2 = 0.125 and 0.75 gives 1 - 0.125 = 0.875. The halves meet at
    // 0.5 because in(1) is 1.
    return t < 0.5f ? in(t * 2) / 2 : 1 - in((1 - t) * 2) / 2;
}
} // namespace

float Evaluate(Ease ease, float t) {
    // The ends are set here since a formula may miss them: expo(0) is 2^-10, not 0.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    auto quad = [](float x) { return x * x; };
    auto cubic = [](float x) { return x * x * x; };
    auto quart = [](float x) { return x * x * x * x; };
    auto sine = [](float x) { return 1 - std::cos(x * kPi / 2); };
    auto expo = [](float x) { return std::pow(2.0f, 10 * x - 10); };
    // Negative while x is below kBack / (kBack + 1), about 0.63.
    auto back = [](float x) { return x * x * ((kBack + 1) * x - kBack); };
    auto bounce = [](float x) { return 1 - OutBounce(1 - x); };
    auto elastic = [](float x) {
        return -std::pow(2.0f, 10 * x - 10) * std::sin((x * 10 - 10.75f) * (2 * kPi / 3));
    };
    auto out = [t](auto in) { return 1 - in(1 - t); };
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InSine:
        return sine(t);
    case Ease::OutSine:
        return out(sine);
    case Ease::InOutSine:
        return InOut(t, sine);
    case Ease::InQuad:
        return quad(t);
    case Ease::OutQuad:
        return out(quad);
    case Ease::InOutQuad:
        return InOut(t, quad);
    case Ease::InCubic:
        return cubic(t);
    case Ease::OutCubic:
        return out(cubic);
    case Ease::InOutCubic:
        return InOut(t, cubic);
    case Ease::InQuart:
        return quart(t);
    case Ease::OutQuart:
        return out(quart);
    case Ease::InOutQuart:
        return InOut(t, quart);
    case Ease::InExpo:
        return expo(t);
    case Ease::OutExpo:
        return out(expo);
    case Ease::InOutExpo:
        return InOut(t, expo);
    case Ease::InBack:
        return back(t);
    case Ease::OutBack:
        return out(back);
    case Ease::InOutBack:
        return InOut(t, back);
    case Ease::InElastic:
        return elastic(t);
    case Ease::OutElastic:
        return out(elastic);
    case Ease::InBounce:
        return bounce(t);
    case Ease::OutBounce:
        return OutBounce(t);
    case Ease::InOutBounce:
        return InOut(t, bounce);
    }
    // Reached only by a value outside the enum, which is treated as linear.
    return t;
}

} // namespace dc
