/*
 * Hands out steps of clock time: Real and Scaled measure them between steady_clock readings,
 * Virtual takes a fixed or requested one.
 */
#include "engine/core/Clock.h"

namespace dc {

Clock::Clock(ClockKind kind, double speed, double virtualStep)
    : kind_(kind), speed_(kind == ClockKind::Scaled ? speed : 1.0), step_(virtualStep) {}

double Clock::NextDelta() {
    if (kind_ == ClockKind::Virtual) {
        // A requested step serves once. Since -1 marks none, a requested 0 still counts as a step.
        double delta = nextDelta_ >= 0 ? nextDelta_ : step_;
        nextDelta_ = -1;
        return delta;
    }
    auto now = std::chrono::steady_clock::now();
    double delta = started_ ? std::chrono::duration<double>(now - last_).count() * speed_ : 0.0;
    started_ = true;
    last_ = now;
    return delta;
}

void Clock::SetNextDelta(double seconds) {
    nextDelta_ = seconds < 0 ? 0 : seconds;
}

double Clock::RealSecondsFor(double clockSeconds) const {
    return kind_ == ClockKind::Virtual ? 0.0 : clockSeconds / speed_;
}

} // namespace dc
