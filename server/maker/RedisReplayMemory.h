#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace dc::server {
class RedisConnection;
}

namespace dc::maker {

struct MakerAnswer;

// The replay memory of ReplayMemory.h kept in the Redis that a cluster's maker processes share,
// so a signed request repeated to another process is still carried out once: the first process
// to claim the request's key carries it out and stores its answer there; a repeat, on any
// process, gets that answer (waiting while the first is still under way). Each key lives as long
// as the request could be accepted again. Thread-safe. Throws server::RedisError when Redis
// cannot be reached: the request is then refused, never carried out unguarded.
class RedisReplayMemory {
public:
    // Keys start with `keyPrefix` ("dicecourt:maker-replays").
    RedisReplayMemory(std::shared_ptr<server::RedisConnection> redis, std::string keyPrefix);

    // As ReplayMemory::Once; nullopt when the first is still under way after 10 s.
    std::optional<MakerAnswer> Once(const std::string& key, int64_t expiresAt, int64_t now,
                                    const std::function<MakerAnswer()>& carryOut,
                                    const std::function<bool(const MakerAnswer&)>& keep);

private:
    std::shared_ptr<server::RedisConnection> redis;
    std::string keyPrefix;
};

} // namespace dc::maker
