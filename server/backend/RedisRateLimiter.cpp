/*
 * Decides each attempt by incrementing a Redis counter and comparing the result with the limit. If
 * the command throws RedisError, the same attempt is counted by the in-process limiter instead.
 */
#include "server/backend/RedisRateLimiter.h"

#include "server/backend/Backend.h"
#include "server/common/Log.h"
#include "server/redis/RedisConnection.h"

namespace dc::server {
namespace {

// Counts the attempt and starts the counter's expiry with its first attempt, in one step.
constexpr const char* countScript = "local n = redis.call('INCR', KEYS[1]) "
                                    "if n == 1 then redis.call('EXPIRE', KEYS[1], ARGV[1]) end "
                                    "return n";

} // namespace

RedisRateLimiter::RedisRateLimiter(std::shared_ptr<RedisConnection> redis, std::string keyPrefix,
                                   int perMinute)
    : redis(std::move(redis)), keyPrefix(std::move(keyPrefix)), perMinute(perMinute), local(perMinute) {}

bool RedisRateLimiter::Allow(std::string_view key, int64_t nowSeconds) {
    if (perMinute <= 0) return true;
    // Seconds 120 to 179 all give minute 2, and 180 starts a new counter. The 120-second expiry
    // outlasts the minute being counted.
    std::string counter = keyPrefix + ":" + std::to_string(nowSeconds / 60) + ":" + Sha256Hex(key);
    try {
        RedisReply count = redis->Command({"EVAL", countScript, "1", counter, "120"});
        return count.integer <= perMinute;
    } catch (const RedisError& e) {
        int64_t warned = lastWarning.load();
        // Of the threads failing in the same second, the one that wins the exchange logs; the
        // others skip the warning.
        if (warned < nowSeconds && lastWarning.compare_exchange_strong(warned, nowSeconds))
            LogEvent("warn", "shared_limit_unavailable", {{"limit", keyPrefix}, {"reason", e.what()}});
        return local.Allow(key, nowSeconds);
    }
}

} // namespace dc::server
