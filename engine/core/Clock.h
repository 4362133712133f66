#pragma once

#include <chrono>

namespace dc {

// Real: wall-clock time. Scaled: wall-clock time sped up by a factor (fast
// online tests). Virtual: fixed steps, or jumps to the next due event, so a
// headless world runs as fast as the CPU allows.
enum class ClockKind { Real, Scaled, Virtual };

class Clock {
public:
    Clock(ClockKind kind, double speed, double virtualStep);

    ClockKind kind() const { return kind_; }
    bool isVirtual() const { return kind_ == ClockKind::Virtual; }
    double virtualStep() const { return step_; }
    double speed() const { return speed_; }

    // Seconds of clock time that passed since the previous call (0 on the
    // first call of a real clock).
    double NextDelta();
    // Virtual clock: the next NextDelta returns `seconds` instead of a step.
    void SetNextDelta(double seconds);
    // Real seconds that `clockSeconds` of this clock take.
    double RealSecondsFor(double clockSeconds) const;

private:
    ClockKind kind_;
    double speed_;
    double step_;
    double nextDelta_ = -1;
    bool started_ = false;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace dc
