#pragma once

#include <cstdint>

namespace dc {

class World;

// Desktop stand-in for the phone's vibrator: each call is counted and shakes the scene's canvas
// for a moment (the window has no motor).
class Vibration {
public:
    static constexpr float kShakeSeconds = 0.25f;

    // The world's vibrator.
    static Vibration& Of(World& world);

    void Vibrate(World& world);
    std::int64_t calls() const { return calls_; }

private:
    std::int64_t calls_ = 0;
};

} // namespace dc
