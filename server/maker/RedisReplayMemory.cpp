/*
 * Lets callers race for a Redis key: the one whose SET creates it runs the request and replaces
 * the marker with the encoded answer, while the others poll the key and decode what they find. An
 * answer not worth keeping is deleted instead, which lets a waiting caller claim the key and try
 * itself.
 */
#include "server/maker/RedisReplayMemory.h"

#include "server/maker/MakerService.h"
#include "server/redis/RedisConnection.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

namespace dc::maker {
namespace {

// What a key holds while its first request is still being carried out.
constexpr const char* underWay = "";

std::string Encode(const MakerAnswer& answer) {
    return nlohmann::json{{"status", answer.status}, {"code", int(answer.code)}, {"body", answer.body}}
        .dump();
}

// at() throws on a missing field, so the names must stay the same as in Encode, also between
// processes sharing the Redis.
MakerAnswer Decode(const std::string& text) {
    nlohmann::json stored = nlohmann::json::parse(text);
    return {stored.at("status").get<int>(), stored.at("body").get<std::string>(),
            ReqCode(stored.at("code").get<int>())};
}

} // namespace

RedisReplayMemory::RedisReplayMemory(std::shared_ptr<server::RedisConnection> redis, std::string keyPrefix)
    : redis(std::move(redis)), keyPrefix(std::move(keyPrefix)) {}

std::optional<MakerAnswer> RedisReplayMemory::Once(const std::string& key, int64_t expiresAt, int64_t now,
                                                   const std::function<MakerAnswer()>& carryOut,
                                                   const std::function<bool(const MakerAnswer&)>& keep) {
    std::string stored = keyPrefix + ":" + key;
    // With expiresAt 1300 and now 1000 the key lives 301 seconds. Redis refuses a lifetime of 0,
    // hence the minimum of 1.
    std::string lifetime = std::to_string(std::max<int64_t>(1, expiresAt - now + 1));
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        if (redis->Command({"SET", stored, underWay, "NX", "EX", lifetime}).text == "OK") {
            MakerAnswer answer = carryOut();
            // XX and KEEPTTL store the answer only if the claim still exists and leave its
            // remaining lifetime unchanged.
            if (keep(answer))
                redis->Command({"SET", stored, Encode(answer), "XX", "KEEPTTL"});
            else
                redis->Command({"DEL", stored});
            return answer;
        }
        server::RedisReply first = redis->Command({"GET", stored});
        if (!first.nil && first.text != underWay) return Decode(first.text);
        // Under way elsewhere, or just forgotten (a failure not kept): look again shortly.
        if (std::chrono::steady_clock::now() > giveUp) return std::nullopt;
        // A missing key can be claimed at once, so only a marker is waited on.
        if (!first.nil) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace dc::maker
