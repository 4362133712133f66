#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace dc::adnet {

// How a stand-in network answers loads: after `latency`, filling with probability `fillRate`,
// otherwise failing with `noFillMessage`. `seed` makes the fill draws repeatable.
struct FillSettings {
    double fillRate = 1.0;
    std::chrono::milliseconds latency{20};
    std::string noFillMessage = "No fill.";
    uint64_t seed = 1;
    // Seconds an advert plays before its reward is earned.
    float countdownSeconds = 5.0f;
};

} // namespace dc::adnet
