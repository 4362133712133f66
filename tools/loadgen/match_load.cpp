#include "tools/loadgen/match_load.h"

#include "harness/LockstepMatch.h"
#include "match/replay/RecordVerifier.h"
#include "tools/loadgen/online_services.h"
#include "tools/loadgen/relay_stats.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <vector>

namespace dc::loadgen {

namespace {

struct Totals {
    std::mutex lock;
    MatchLoadResult result;
    LatencyHistogram latency;
};

// The clock moment (seconds after the start) each device drops out at; negative: it stays.
std::vector<double> DropMoments(const MatchLoadOptions& options, int devices, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> moments(static_cast<size_t>(devices), -1);
    for (double& moment : moments)
        if (unit(random) < options.chaos) moment = unit(random) * options.chaosWindow;
    return moments;
}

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
    std::vector<double> dropAt = DropMoments(options, match.humans, seed);
    const auto start = std::chrono::steady_clock::now();
    int dropped = 0;
    const auto dropDue = [&] {
        const double clock = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() *
                             options.timeScale;
        for (int d = 0; d < game.devices(); ++d)
            if (dropAt[d] >= 0 && clock >= dropAt[d]) {
                game.Drop(d);
                dropAt[d] = -1;
                ++dropped;
            }
    };
    const bool ended = started && game.PlayToEnd(dropDue);
    const bool desynced = started && game.Desynced();
    std::string unfollowed; // the first record line that does not follow from the rules
    for (int d = 0; ended && unfollowed.empty() && d < game.devices(); ++d)
        for (const RecordVerifier::Failure& failure : VerifyRecords(game.RawRecord(d)))
            unfollowed = "device " + std::to_string(d) + " line " + std::to_string(failure.lineNumber) +
                         ": " + failure.reason + " (match " + std::to_string(seed) + ")";
    int seatsDropped = 0, coinErrors = 0;
    std::string coinError;
    for (int d = 0; started && d < game.devices(); ++d) {
        if (game.ConnectionEnded(d)) ++seatsDropped;
        if (std::string fault = game.CheckLedger(d); !fault.empty()) {
            ++coinErrors;
            if (coinError.empty()) coinError = fault + " (match " + std::to_string(seed) + ")";
        }
    }

    std::lock_guard<std::mutex> hold(totals.lock);
    MatchLoadResult& result = totals.result;
    if (ended && dropped == game.devices())
        ++result.abandoned;
    else if (ended)
        ++result.completed;
    if (desynced)
        ++result.desynced;
    else if (!ended)
        ++result.errors;
    if (!unfollowed.empty()) ++result.unverified;
    result.seatsDropped += seatsDropped;
    result.coinErrors += coinErrors;
    if ((desynced || !ended) && result.firstError.empty())
        result.firstError = desynced ? "records differ (match " + std::to_string(seed) + ")" : game.error();
    if (!unfollowed.empty() && result.firstError.empty()) result.firstError = unfollowed;
    if (!coinError.empty() && result.firstError.empty()) result.firstError = coinError;
    for (double ms : game.eventLatenciesMs())
        totals.latency.Add(static_cast<int64_t>(ms * 1e6));
}

} // namespace

MatchLoadResult RunMatchLoad(const MatchLoadOptions& options) {
    Totals totals;
    totals.result.matches = options.matches;
    const int clients = options.matches * (options.humans > 0 ? options.humans : options.devices);
    OnlineServices own(options.backend, options.relay, options.appId,
                       std::min(clients, options.parallel * 4));
    if (!own.error().empty()) {
        totals.result.firstError = own.error();
        return totals.result;
    }
    const OnlineEndpoints services = own.endpoints(0);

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
        {"abandoned", r.abandoned},
        {"seats_dropped", r.seatsDropped},
        {"coins_not_adding_up", r.coinErrors},
        {"matches_per_min", round(r.seconds > 0 ? r.completed * 60.0 / r.seconds : 0)},
        {"p99_event_ms", round(r.p99EventMs)},
    };
    if (!r.firstError.empty()) line["first_error"] = r.firstError;
    return line.dump();
}

} // namespace dc::loadgen
