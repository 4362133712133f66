#pragma once

#include <cstdint>

namespace dc {

// The frame's clock readings, as components see them. The engine writes every
// field but `timeScale`, which game code may set (0 pauses scaled time).
struct Time {
    float time = 0;              // scaled seconds since the world started
    float deltaTime = 0;         // scaled seconds of this frame
    float unscaledTime = 0;      // clock seconds since the world started
    float unscaledDeltaTime = 0; // clock seconds of this frame
    std::int64_t frameCount = 0;
    float timeScale = 1;
};

} // namespace dc

namespace dc {
// Timers due within this many seconds of the frame time count as due, so that
// sums of frame steps that round just below a due time do not cost a frame.
inline constexpr double kTimeEpsilon = 1e-7;
} // namespace dc
