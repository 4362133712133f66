#pragma once

#include "server/backend/AttemptLimiter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

namespace dc::server {

// At most `perMinute` attempts per key in each calendar minute, counted in this process; 0 means
// no limit. Thread-safe and lock-free. The counts live in a fixed table (a count-min sketch, 4 MiB), so
// memory and time per attempt stay the same however many keys an attacker makes up; keys that share all their
// cells with busy ones may be refused early, never late.
class RateLimiter : public AttemptLimiter {
public:
    explicit RateLimiter(int perMinute);

    bool Allow(std::string_view key, int64_t nowSeconds) override;

private:
    static constexpr size_t rows = 4, columns = 1 << 18;

    int perMinute;
    std::atomic<int64_t> minute{0};
    std::unique_ptr<std::array<std::atomic<uint32_t>, rows * columns>> cells;
};

} // namespace dc::server
