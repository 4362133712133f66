#include "tools/loadgen/match_load.h"

#include "harness/LockstepMatch.h"
#include "match/replay/RecordVerifier.h"
#include "server/common/Log.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"
#include "tools/loadgen/relay_stats.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

namespace dc::loadgen {

namespace {

struct Totals {
    std::mutex lock;
    MatchLoadResult result;
    LatencyHistogram latency;
};

void PlayOne(const MatchLoadOptions& options, const OnlineEndpoints& services, std::uint64_t seed,
             Totals& totals) {
    LockstepOptions match;
    match.seats = options.devices;
    match.humans = options.humans > 0 ? options.humans : options.devices;
    match.seed = seed;
    match.virtualClock = false;
    match.timeScale = options.timeScale;
    match.maxEventsPerSecond = 0;
    match.matchTimeLimit = options.matchTimeLimit;
    LockstepMatch game(match, services);
    const bool started = game.Start();
    const bool ended = started && game.PlayToEnd();
    const bool desynced = started && game.Desynced();
    std::string unfollowed; // the first record line that does not follow from the rules
    for (int d = 0; ended && unfollowed.empty() && d < game.devices(); ++d)
        for (const RecordVerifier::Failure& failure : VerifyRecords(game.RawRecord(d)))
            unfollowed = "device " + std::to_string(d) + " line " + std::to_string(failure.lineNumber) +
                         ": " + failure.reason + " (match " + std::to_string(seed) + ")";

    std::lock_guard<std::mutex> hold(totals.lock);
    MatchLoadResult& result = totals.result;
    if (ended) ++result.completed;
    if (desynced)
        ++result.desynced;
    else if (!ended)
        ++result.errors;
    if (!unfollowed.empty()) ++result.unverified;
    if ((desynced || !ended) && result.firstError.empty())
        result.firstError = desynced ? "records differ (match " + std::to_string(seed) + ")" : game.error();
    if (!unfollowed.empty() && result.firstError.empty()) result.firstError = unfollowed;
    for (double ms : game.eventLatenciesMs())
        totals.latency.Add(static_cast<int64_t>(ms * 1e6));
}

// The back-end and the relay of a load run: no login limits, no per-client message limit, and a
// back-end worker for every client's keep-alive connection.
server::ServerHostOptions LoadServerOptions(const std::filesystem::path& dataDir, const std::string& appId,
                                            int clients = 256) {
    server::ServerHostOptions options;
    options.dataDir = dataDir;
    options.only = {"backend", "relay"};
    options.backend.relayAppId = appId;
    options.backend.loginsPerAddressPerMinute = 0;
    options.backend.loginsPerAccountPerMinute = 0;
    options.backend.threads = clients + 16;
    options.relay.transport.maxMessagesPerSecond = 1e6;
    return options;
}

bool SplitServer(const std::string& text, std::string& host, int& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
    port = std::atoi(text.c_str() + colon + 1);
    return !host.empty() && port > 0 && port < 65536;
}

} // namespace

MatchLoadResult RunMatchLoad(const MatchLoadOptions& options) {
    Totals totals;
    totals.result.matches = options.matches;
    OnlineEndpoints services;
    services.relayAppId = options.appId;
    std::unique_ptr<server::TempDir> dataDir;
    std::unique_ptr<server::ServerHost> ownServer;
    if (options.backend.empty() && options.relay.empty()) {
        server::SetLogLevel("warn");
        dataDir = std::make_unique<server::TempDir>();
        ownServer = std::make_unique<server::ServerHost>(LoadServerOptions(dataDir->path(), options.appId));
        ownServer->Start();
        services.backendUrl = "http://127.0.0.1:" + std::to_string(ownServer->port("backend"));
        services.relayPort = ownServer->port("relay");
    } else if (options.backend.empty() ||
               !SplitServer(options.relay, services.relayHost, services.relayPort)) {
        totals.result.firstError = "--backend wants http://HOST:PORT and --relay HOST:PORT";
        return totals.result;
    } else {
        services.backendUrl = options.backend;
    }

    const auto start = std::chrono::steady_clock::now();
    std::atomic<int> next{0};
    std::vector<std::thread> players;
    for (int t = 0; t < std::max(1, std::min(options.parallel, options.matches)); ++t)
        players.emplace_back([&] {
            for (int match = next++; match < options.matches; match = next++)
                PlayOne(options, services, static_cast<std::uint64_t>(match) + 1, totals);
        });
    for (std::thread& player : players)
        player.join();
    totals.result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    totals.result.p99EventMs = totals.latency.QuantileMs(0.99);
    return totals.result;
}

std::string MatchLoadJson(const MatchLoadResult& r) {
    auto round = [](double value) { return std::round(value * 1000.0) / 1000.0; };
    nlohmann::ordered_json line = {
        {"matches", r.matches},
        {"completed", r.completed},
        {"desynced", r.desynced},
        {"unverified", r.unverified},
        {"errors", r.errors},
        {"matches_per_min", round(r.seconds > 0 ? r.completed * 60.0 / r.seconds : 0)},
        {"p99_event_ms", round(r.p99EventMs)},
    };
    if (!r.firstError.empty()) line["first_error"] = r.firstError;
    return line.dump();
}

} // namespace dc::loadgen
