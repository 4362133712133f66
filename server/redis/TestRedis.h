#pragma once

// The Redis of scripts/with-redis for the tests: its URL, and clean-up under a test's key prefix.
#include "server/redis/RedisConnection.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace dc::server {

// DC_TEST_REDIS_URL, or "" when the tests run without it (the caller skips); under CI=true a
// missing Redis is an error, not a skip.
inline std::string TestRedisUrl() {
    const char* url = std::getenv("DC_TEST_REDIS_URL");
    if (url) return url;
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") throw std::runtime_error("DC_TEST_REDIS_URL is not set under CI");
    return "";
}

inline void DeleteTestKeys(const std::string& url, const std::string& prefix) {
    RedisConnection redis(url);
    for (const RedisReply& key : redis.Command({"KEYS", prefix + ":*"}).elements)
        redis.Command({"DEL", key.text});
}

} // namespace dc::server
