#pragma once

#include <cstdint>

namespace dc {

// A seedable random source (xoshiro256**). The same seed gives the same
// sequence on every machine, unlike the standard distributions.
class Random {
public:
    explicit Random(std::uint64_t seed = 0);
    void Seed(std::uint64_t seed);

    // An integer in [a, b); a when b <= a.
    int Range(int a, int b);
    // A float in [a, b].
    float Range(float a, float b);
    // A float in [0, 1].
    float value();
    std::uint64_t NextU64();

private:
    std::uint64_t s_[4];
};

} // namespace dc
