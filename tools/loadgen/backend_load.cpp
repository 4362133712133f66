#include "tools/loadgen/backend_load.h"

#include "server/common/Log.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"
#include "tools/loadgen/relay_stats.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <httplib.h>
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
    VirtualPlayer(const std::string& host, int port, int index, const std::string& titleId)
        : http(host, port), customId("loadgen-" + std::to_string(index) + "-" + std::to_string(::getpid())),
          titleId(titleId) {
        http.set_keep_alive(true);
        http.set_tcp_nodelay(true);
        http.set_read_timeout(10);
    }

    void Cycle(PlayerTally& tally) {
        nlohmann::json login;
        if (!Post("LoginWithCustomID",
                  {{"TitleId", titleId}, {"CustomId", customId}, {"CreateAccount", true}}, "", tally, &login))
            return;
        ++tally.logins;
        std::string ticket = login.value("SessionTicket", "");
        if (!Post("GetUserData", nlohmann::json::object(), ticket, tally)) return;
        for (const char* key : {"Coins", "GamesPlayed", "FreeGift"}) {
            if (!Post("UpdateUserData",
                      {{"Data", {{key, std::to_string(++counter)}}}, {"Permission", "Public"}}, ticket,
                      tally))
                return;
            ++tally.updates;
        }
    }

private:
    bool Post(const std::string& operation, const nlohmann::json& body, const std::string& ticket,
              PlayerTally& tally, nlohmann::json* answer = nullptr) {
        httplib::Headers headers;
        if (!ticket.empty()) headers.emplace("X-Authorization", ticket);
        auto start = Clock::now();
        httplib::Result result =
            http.Post(("/Client/" + operation).c_str(), headers, body.dump(), "application/json");
        tally.latencies.Add(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
        if (!result || result->status != 200) {
            if (++tally.errors <= 3) {
                std::string reason = result ? std::to_string(result->status) + " " + result->body
                                            : httplib::to_string(result.error());
                std::fprintf(stderr, "%s failed: %s\n", operation.c_str(), reason.c_str());
            }
            return false;
        }
        if (answer) *answer = nlohmann::json::parse(result->body, nullptr, false);
        return true;
    }

    httplib::Client http;
    std::string customId;
    std::string titleId;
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
            VirtualPlayer player(host, port, i, options.titleId);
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
