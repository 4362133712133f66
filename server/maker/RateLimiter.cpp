/*
 * Refills a key's bucket for the time since its last call, then takes one token or refuses, all
 * under one lock.
 */
#include "server/maker/RateLimiter.h"

#include <algorithm>

namespace dc::maker {

bool RateLimiter::Allow(const std::string& key) {
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    // Full buckets carry no information; dropping them keeps the map small.
    if (buckets_.size() > 100000) {
        std::erase_if(buckets_, [&](const auto& entry) {
            std::chrono::duration<double> idle = now - entry.second.last;
            return entry.second.tokens + idle.count() * perSecond_ >= burst_;
        });
    }
    auto [it, added] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& bucket = it->second;
    std::chrono::duration<double> elapsed = now - bucket.last;
    // With 2 per second and a burst of 5, a bucket at 0.5 holds 1.5 half a second later: one
    // request passes and 0.5 stays.
    bucket.tokens = std::min(burst_, bucket.tokens + elapsed.count() * perSecond_);
    bucket.last = now;
    if (bucket.tokens < 1) return false;
    bucket.tokens -= 1;
    return true;
}

} // namespace dc::maker
