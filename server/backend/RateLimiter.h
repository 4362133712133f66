#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace dc::server {

// At most `perMinute` attempts per key in each calendar minute; 0 means no limit. Thread-safe.
class RateLimiter {
public:
    explicit RateLimiter(int perMinute) : perMinute(perMinute) {}

    // Counts one attempt; false when the key has used up its minute.
    bool Allow(const std::string& key, int64_t nowSeconds);

private:
    struct Window {
        int64_t minute = 0;
        int count = 0;
    };

    int perMinute;
    std::mutex mutex;
    std::unordered_map<std::string, Window> windows;
};

} // namespace dc::server
