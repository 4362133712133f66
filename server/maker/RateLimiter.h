#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace dc::maker {

// A token bucket per key: `burst` requests at once, refilled at `perSecond`. Thread-safe.
class RateLimiter {
public:
    RateLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}

    // True when the request may go ahead (and takes its token).
    bool Allow(const std::string& key);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point last;
    };
    double perSecond_;
    double burst_;
    std::mutex mutex_;
    std::map<std::string, Bucket> buckets_;
};

} // namespace dc::maker
