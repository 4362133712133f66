#pragma once

#include <cstdint>
#include <string_view>

namespace dc::server {

// Counts attempts per key (a client address, an account) in each calendar minute.
class AttemptLimiter {
public:
    virtual ~AttemptLimiter() = default;
    // Counts one attempt; false when the key has used up its minute.
    virtual bool Allow(std::string_view key, int64_t nowSeconds) = 0;
};

} // namespace dc::server
