#pragma once

#include "server/backend/AttemptLimiter.h"
#include "server/backend/RateLimiter.h"

#include <atomic>
#include <memory>
#include <string>

namespace dc::server {

class RedisConnection;

// At most `perMinute` attempts per key in each calendar minute, counted in the Redis that a
// cluster's back-end processes share, so an attacker gains nothing by spreading attempts over
// them. One counter per key and minute (under a digest of the key: keys may hold e-mail
// addresses), dropped by Redis two minutes on, so its memory follows the attempts of the last
// two minutes. While Redis cannot be reached each process counts on its own, with a warning,
// rather than refusing every login or letting every attempt through. Thread-safe.
class RedisRateLimiter : public AttemptLimiter {
public:
    // `keyPrefix` names this limit in Redis ("dicecourt:logins-per-address").
    RedisRateLimiter(std::shared_ptr<RedisConnection> redis, std::string keyPrefix, int perMinute);

    bool Allow(std::string_view key, int64_t nowSeconds) override;

private:
    std::shared_ptr<RedisConnection> redis;
    std::string keyPrefix;
    int perMinute;
    RateLimiter local;
    std::atomic<int64_t> lastWarning{0};
};

} // namespace dc::server
