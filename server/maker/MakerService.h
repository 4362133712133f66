#pragma once

// The maker's server: checks every request (parameters, application key, signature, clock,
// rate) and answers each endpoint with the envelope {code, msg, msgEn, data}.

#include "server/maker/MakerConfig.h"
#include "server/maker/MakerParams.h"
#include "server/maker/MakerStore.h"
#include "server/maker/RateLimiter.h"
#include "server/maker/ReplayMemory.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace dc::maker {

struct MakerSettings {
    std::map<std::string, std::string> apps; // appKey -> appSecret
    int64_t maxClockSkewSeconds = 300;
    // Per user id.
    double requestsPerSecond = 20;
    double requestBurst = 40;
    // Per application key and address, for requests without a user id (the clock and the
    // registration of every device behind one address, a load generator's say).
    double anonymousPerSecond = 200;
    double anonymousBurst = 400;
    // Signed POST requests remembered against replay (each for the clock window around its
    // timestamp); with this many, new ones are refused as too fast until old ones expire.
    size_t replayMemoryEntries = 200000;
    // The Redis a cluster's maker processes share (docs/deployment.md), where they keep that
    // memory together; empty: each process keeps its own. Keys start with `redisPrefix`.
    std::string redisUrl;
    std::string redisPrefix = "dicecourt";
    std::function<int64_t()> now; // seconds since 1970 UTC; the system clock when empty
};

// One application and no rate limits (fuzzing, benchmarks).
inline MakerSettings UnlimitedSettings(const std::string& appKey, const std::string& appSecret) {
    MakerSettings settings;
    settings.apps = {{appKey, appSecret}};
    settings.requestsPerSecond = settings.anonymousPerSecond = 1e9;
    settings.requestBurst = settings.anonymousBurst = 1e9;
    return settings;
}

struct MakerAnswer {
    int status = 200;
    std::string body;
    ReqCode code = ReqCode::Success; // of the envelope
};

class RedisReplayMemory;

class MakerService {
public:
    // Connects to `settings.redisUrl` when set; throws when it cannot.
    MakerService(MakerStore& store, MakerSettings settings);
    ~MakerService();

    // One request. `query` is the raw text after "?"; `client` names the caller for the rate
    // limit of requests without a user id. Never throws.
    MakerAnswer Handle(std::string_view method, std::string_view path, std::string_view query,
                       std::string_view body, std::string_view client);

    // Reads the configuration stored by the administration command. Requests also reread it
    // when it is more than ten seconds old, so a running server picks up a new one.
    void ReloadConfig();
    MakerConfig config() const;
    // Promotion positions (MutualPushPositionInfo records) served under every name that the
    // stored configuration does not name itself: the server's own generated promotions.
    void SetGeneratedPositions(nlohmann::json positions);

private:
    void ReloadConfigWhenOld();
    int64_t Now() const;

    MakerStore& store_;
    MakerSettings settings_;
    RateLimiter userLimiter_;
    RateLimiter addressLimiter_;
    ReplayMemory<MakerAnswer> accepted_;
    std::unique_ptr<RedisReplayMemory> sharedAccepted_; // instead, when there is a Redis
    mutable std::mutex configMutex_;
    MakerConfig config_;
    nlohmann::json generatedPositions_ = nlohmann::json::array();
    std::chrono::steady_clock::time_point configLoaded_;
};

// Names of the settings kept in storage.
inline constexpr const char* kConfigSetting = "config";
inline constexpr const char* kForceVersionSetting = "force_version";
inline constexpr const char* kUpdateUrlSetting = "update_url";

} // namespace dc::maker
