#include "tools/loadgen/backend_load.h"

#include "server/common/Log.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"
#include "tools/loadgen/backend_connection.h"
#include "tools/loadgen/relay_stats.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace dc::loadgen {
namespace {

using Clock = std::chrono::steady_clock;

struct PlayerTally {
    long logins = 0;
    long updates = 0;
    long errors = 0;
    LatencyHistogram latencies;
};

class VirtualPlayer {
public:
    VirtualPlayer(const std::string& host, int port, int index, const BackendLoadOptions& options)
        : connection(host, port),
          customId("loadgen-" + std::to_string(index) + "-" + std::to_string(::getpid())),
          titleId(options.titleId), pipeline(size_t(std::max(1, options.pipeline))) {}

    void Cycle(PlayerTally& tally) {
        nlohmann::json login;
        std::string loginBody =
            nlohmann::json{{"TitleId", titleId}, {"CustomId", customId}, {"CreateAccount", true}}.dump();
        if (!Send({{"LoginWithCustomID", loginBody, ""}}, tally, &login)) return;
        ++tally.logins;
        std::string ticket = login.value("SessionTicket", "");
        if (!Send({{"GetUserData", "{}", ticket}}, tally)) return;
        std::vector<BackendConnection::Call> updates;
        for (const char* key : {"Coins", "GamesPlayed", "FreeGift"}) {
            nlohmann::json body = {{"Data", {{key, std::to_string(++counter)}}}, {"Permission", "Public"}};
            updates.push_back({"UpdateUserData", body.dump(), ticket});
            if (updates.size() < pipeline) continue;
            if (!Send(updates, tally)) return;
            tally.updates += long(updates.size());
            updates.clear();
        }
        if (!updates.empty() && Send(updates, tally)) tally.updates += long(updates.size());
    }

private:
    // True when every call was answered 200; `answer` receives the first answer's JSON.
    bool Send(const std::vector<BackendConnection::Call>& calls, PlayerTally& tally,
              nlohmann::json* answer = nullptr) {
        auto start = Clock::now();
        bool allGood = true;
        try {
            connection.Send(calls, [&](size_t i, const BackendConnection::Answer& result) {
                tally.latencies.Add(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
                if (result.result_int() != 200) {
                    allGood = false;
                    if (++tally.errors <= 3)
                        std::fprintf(stderr, "%s failed: %u %s\n", calls[i].operation.c_str(),
                                     result.result_int(), result.body().c_str());
                } else if (answer && i == 0) {
                    *answer = nlohmann::json::parse(result.body(), nullptr, false);
                }
            });
        } catch (const std::exception& e) {
            if (++tally.errors <= 3)
                std::fprintf(stderr, "%s failed: %s\n", calls[0].operation.c_str(), e.what());
            return false;
        }
        return allGood;
    }

    BackendConnection connection;
    std::string customId;
    std::string titleId;
    size_t pipeline;
    long counter = 0;
};

std::pair<std::string, int> SplitHostPort(const std::string& server) {
    size_t colon = server.rfind(':');
    if (colon == std::string::npos) return {"", 0};
    try {
        return {server.substr(0, colon), std::stoi(server.substr(colon + 1))};
    } catch (const std::exception&) {
        return {"", 0};
    }
}

} // namespace

BackendLoadResult RunBackendLoad(const BackendLoadOptions& options) {
    BackendLoadResult result;
    std::unique_ptr<server::TempDir> dataDir;
    std::unique_ptr<server::ServerHost> ownServer;
    std::string host;
    int port = 0;
    if (options.server.empty()) {
        // Threads inherit the CPUs of their creator: pin, start the server, then re-pin for the load.
        if (!options.serverCpus.empty() && !PinThisThread(ParseCpuList(options.serverCpus))) {
            result.error = "cannot pin the server to CPUs " + options.serverCpus;
            return result;
        }
        server::SetLogLevel("warn");
        dataDir = std::make_unique<server::TempDir>();
        server::ServerHostOptions hostOptions;
        hostOptions.dataDir = dataDir->path();
        hostOptions.databaseUrl = options.database;
        hostOptions.only = {"backend"};
        hostOptions.backend.loginsPerAddressPerMinute = 0;
        hostOptions.backend.loginsPerAccountPerMinute = 0;
        ownServer = std::make_unique<server::ServerHost>(hostOptions);
        ownServer->Start();
        host = "127.0.0.1";
        port = ownServer->port("backend");
    } else {
        std::tie(host, port) = SplitHostPort(options.server);
        if (port <= 0) {
            result.error = "--server must be HOST:PORT";
            return result;
        }
    }
    if (!options.loadCpus.empty() && !PinThisThread(ParseCpuList(options.loadCpus))) {
        result.error = "cannot pin the load to CPUs " + options.loadCpus;
        return result;
    }

    std::vector<PlayerTally> tallies(size_t(options.players));
    std::atomic<bool> stop{false};
    auto begin = Clock::now();
    auto end =
        begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
    std::vector<std::thread> threads;
    for (int i = 0; i < options.players; ++i)
        threads.emplace_back([&, i] {
            VirtualPlayer player(host, port, i, options);
            // With a target rate, each player starts its cycles on a fixed schedule, spread over the period.
            auto period = options.rate > 0
                              ? std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(options.players / options.rate))
                              : Clock::duration::zero();
            auto next = begin + period * i / options.players;
            while (!stop && Clock::now() < end) {
                if (period.count() > 0) {
                    std::this_thread::sleep_until(next);
                    next += period;
                    if (Clock::now() >= end) break;
                }
                player.Cycle(tallies[size_t(i)]);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();

    PlayerTally total;
    for (const PlayerTally& tally : tallies) {
        total.logins += tally.logins;
        total.updates += tally.updates;
        total.errors += tally.errors;
        total.latencies.Merge(tally.latencies);
    }
    result.loginsPerSecond = double(total.logins) / elapsed;
    result.updatesPerSecond = double(total.updates) / elapsed;
    result.p50Ms = total.latencies.QuantileMs(0.50);
    result.p99Ms = total.latencies.QuantileMs(0.99);
    result.errors = total.errors;
    return result;
}

} // namespace dc::loadgen
