#pragma once

namespace dc {

// Delays between attempts to reach a service again: 0.5 s, doubling up to 30 s, each drawn from
// the upper half of the step ([step/2, step]) so that clients cut off together do not come back
// together. A connection that succeeds starts the steps again.
class ReconnectBackoff {
public:
    static constexpr double kFirstStep = 0.5;
    static constexpr double kLastStep = 30;

    // The delay before the next attempt; `random01` is a uniform draw from [0, 1].
    double NextDelay(double random01) {
        const double step = step_;
        step_ = step_ * 2 > kLastStep ? kLastStep : step_ * 2;
        return step / 2 + step / 2 * random01;
    }
    void Reset() { step_ = kFirstStep; }

private:
    double step_ = kFirstStep;
};

} // namespace dc
