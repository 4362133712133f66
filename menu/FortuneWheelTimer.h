#pragma once

#include "engine/core/Component.h"

#include <cstdint>

namespace dc {

class FortuneWheelManager;

// Runs the wheel's timer for the daily allowance: once the day's free spins are used, the timer
// counts down to local midnight, when they come back (local notification 1 says so then), and
// once all ten are used the paid spin is offered beside the closed button.
class FortuneWheelTimer : public Component {
public:
    FortuneWheelManager* wheel = nullptr;

    void Update() override;

private:
    void Arm(std::int64_t until);

    std::int64_t armedUntil_ = 0; // the midnight the timer was last started for
    bool running_ = false;
};

} // namespace dc
