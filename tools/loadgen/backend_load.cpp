#include "tools/loadgen/backend_load.h"

#include "server/common/Log.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"
#include "tools/loadgen/backend_connection.h"
#include "tools/loadgen/relay_stats.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sys/epoll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dc::loadgen {
namespace {

using Clock = std::chrono::steady_clock;
using Call = BackendConnection::Call;

// A thread with nothing to read rests this long rather than waiting in epoll: an answer that
// wakes a waiting thread costs its sender (the server under measurement) the wake-up, in this VM
// an exit to the host for a halted CPU, which a player on another machine would never cost it.
constexpr auto kRest = std::chrono::microseconds(200);
constexpr auto kStallCheck = std::chrono::milliseconds(100);
// With no cycle under way (waiting for the next one's start), a thread still looks at its sockets
// this often.
constexpr auto kLongestNap = std::chrono::milliseconds(10);
constexpr const char* kUpdatedKeys[] = {"Coins", "GamesPlayed", "FreeGift"};

struct PlayerTally {
    long logins = 0;
    long updates = 0;
    long errors = 0;
    LatencyHistogram latencies;
};

// A player's cycle, one batch of calls at a time on its connection: guest login, full data load,
// then the three data updates, `pipeline` of them at once. A failed batch ends the cycle.
class VirtualPlayer {
public:
    VirtualPlayer(const BackendAddress& address, int epoll, uint64_t tag, int index,
                  const BackendLoadOptions& options, PlayerTally& tally)
        : connection_(address, epoll, tag),
          customId_("loadgen-" + std::to_string(index) + "-" + std::to_string(::getpid())),
          titleId_(options.titleId), pipeline_(size_t(std::max(1, options.pipeline))), tally_(tally) {}

    void StartCycle() {
        std::string body =
            nlohmann::json{{"TitleId", titleId_}, {"CustomId", customId_}, {"CreateAccount", true}}.dump();
        Send(Step::Login, {{"LoginWithCustomID", body, ""}});
        Advance();
    }

    // Goes on after the socket turned ready: takes the answers in, sends the next batch.
    void Advance() {
        auto arrived = [this](size_t i, const BackendConnection::Answer& answer) { Arrived(i, answer); };
        if (step_ == Step::Idle) {
            connection_.Advance(arrived); // between cycles: only notices the server closing it
            return;
        }
        while (step_ != Step::Idle) {
            BackendConnection::Progress progress = connection_.Advance(arrived);
            if (progress == BackendConnection::Progress::Waiting) return;
            if (progress == BackendConnection::Progress::Failed) {
                if (++tally_.errors <= 3)
                    std::fprintf(stderr, "%s failed: %s\n", calls_[0].operation.c_str(),
                                 connection_.error().c_str());
                step_ = Step::Idle;
            } else if (!allGood_) {
                step_ = Step::Idle;
            } else {
                Next();
            }
        }
    }

    void ExpireIfStalled(Clock::time_point now) {
        if (!inCycle()) return;
        connection_.ExpireIfStalled(now);
        if (!connection_.error().empty()) Advance();
    }

    bool inCycle() const { return step_ != Step::Idle; }

    Clock::time_point due; // with a target rate: when the next cycle starts
    bool finished = false;

private:
    enum class Step { Idle, Login, Load, Updates };

    void Send(Step step, std::vector<Call> calls) {
        step_ = step;
        calls_ = std::move(calls);
        allGood_ = true;
        start_ = Clock::now();
        connection_.Send(calls_);
    }

    void Arrived(size_t i, const BackendConnection::Answer& answer) {
        tally_.latencies.Add(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count());
        if (answer.result_int() != 200) {
            allGood_ = false;
            if (++tally_.errors <= 3)
                std::fprintf(stderr, "%s failed: %u %s\n", calls_[i].operation.c_str(), answer.result_int(),
                             answer.body().c_str());
        } else if (step_ == Step::Login && i == 0) {
            nlohmann::json login = nlohmann::json::parse(answer.body(), nullptr, false);
            ticket_ = login.is_object() ? login.value("SessionTicket", "") : "";
        }
    }

    // Every call of the batch was answered 200.
    void Next() {
        switch (step_) {
        case Step::Login:
            ++tally_.logins;
            Send(Step::Load, {{"GetUserData", "{}", ticket_}});
            break;
        case Step::Load:
            nextKey_ = 0;
            SendUpdates();
            break;
        case Step::Updates:
            tally_.updates += long(calls_.size());
            if (nextKey_ < std::size(kUpdatedKeys))
                SendUpdates();
            else
                step_ = Step::Idle;
            break;
        case Step::Idle:
            break;
        }
    }

    void SendUpdates() {
        std::vector<Call> updates;
        for (; nextKey_ < std::size(kUpdatedKeys) && updates.size() < pipeline_; ++nextKey_) {
            nlohmann::json body = {{"Data", {{kUpdatedKeys[nextKey_], std::to_string(++counter_)}}},
                                   {"Permission", "Public"}};
            updates.push_back({"UpdateUserData", body.dump(), ticket_});
        }
        Send(Step::Updates, std::move(updates));
    }

    BackendConnection connection_;
    std::string customId_;
    std::string titleId_;
    size_t pipeline_;
    PlayerTally& tally_;
    Step step_ = Step::Idle;
    std::vector<Call> calls_; // the batch under way
    bool allGood_ = true;
    Clock::time_point start_;
    std::string ticket_;
    size_t nextKey_ = 0;
    long counter_ = 0;
};

// One thread's share of the players, their sockets in one epoll set.
class PlayerThread {
public:
    PlayerThread(const BackendAddress& address, const BackendLoadOptions& options, int first, int count)
        : epoll_(epoll_create1(EPOLL_CLOEXEC)), first_(first), players_(options.players) {
        for (int i = 0; i < count; ++i)
            team_.push_back(
                std::make_unique<VirtualPlayer>(address, epoll_, uint64_t(i), first + i, options, tally));
    }
    ~PlayerThread() {
        team_.clear();
        if (epoll_ >= 0) close(epoll_);
    }

    // Cycles until `end`, back to back, or with a `period` each player's cycles start on a fixed
    // schedule, spread over the period. A cycle under way at the end is finished.
    void Run(Clock::time_point begin, Clock::time_point end, Clock::duration period) {
        for (size_t i = 0; i < team_.size(); ++i)
            team_[i]->due = begin + period * (first_ + int(i)) / players_;
        std::vector<epoll_event> ready(256);
        auto nextStallCheck = Clock::now() + kStallCheck;
        for (size_t finished = 0; finished < team_.size();) {
            const auto now = Clock::now();
            auto wake = end;
            bool inFlight = false;
            for (auto& player : team_) {
                if (player->finished) continue;
                if (!player->inCycle()) {
                    if (now >= end) {
                        player->finished = true;
                        ++finished;
                        continue;
                    }
                    if (period.count() > 0) {
                        if (now < player->due) {
                            wake = std::min(wake, player->due);
                            continue;
                        }
                        player->due += period;
                    }
                    player->StartCycle();
                }
                inFlight = inFlight || player->inCycle();
            }
            const int got = epoll_wait(epoll_, ready.data(), int(ready.size()), 0);
            for (int e = 0; e < got; ++e)
                team_[ready[size_t(e)].data.u64]->Advance();
            if (now >= nextStallCheck) {
                for (auto& player : team_)
                    player->ExpireIfStalled(now);
                nextStallCheck = now + kStallCheck;
            }
            if (got > 0) continue;
            if (inFlight)
                std::this_thread::sleep_for(kRest);
            else
                std::this_thread::sleep_until(std::min(wake, now + kLongestNap));
        }
    }

    PlayerTally tally;

private:
    int epoll_;
    int first_, players_;
    std::vector<std::unique_ptr<VirtualPlayer>> team_;
};

} // namespace

BackendLoadResult RunBackendLoad(const BackendLoadOptions& options) {
    BackendLoadResult result;
    std::unique_ptr<server::TempDir> dataDir;
    std::unique_ptr<server::ServerHost> ownServer;
    std::string server = options.server;
    if (server.empty()) {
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
        server = "127.0.0.1:" + std::to_string(ownServer->port("backend"));
    }
    std::optional<BackendAddress> address = ResolveBackend(server);
    if (!address) {
        result.error = "--server must be HOST:PORT of a reachable host";
        return result;
    }
    if (!options.loadCpus.empty() && !PinThisThread(ParseCpuList(options.loadCpus))) {
        result.error = "cannot pin the load to CPUs " + options.loadCpus;
        return result;
    }

    const int threadCount = std::clamp(options.threads, 1, options.players);
    std::vector<std::unique_ptr<PlayerThread>> playerThreads;
    for (int t = 0; t < threadCount; ++t) {
        const int first = options.players * t / threadCount, last = options.players * (t + 1) / threadCount;
        playerThreads.push_back(std::make_unique<PlayerThread>(*address, options, first, last - first));
    }
    auto begin = Clock::now();
    auto end =
        begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
    auto period = options.rate > 0 ? std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(options.players / options.rate))
                                   : Clock::duration::zero();
    std::vector<std::thread> running;
    for (auto& playerThread : playerThreads)
        running.emplace_back([&, thread = playerThread.get()] { thread->Run(begin, end, period); });
    for (std::thread& thread : running)
        thread.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();

    PlayerTally total;
    for (const auto& playerThread : playerThreads) {
        const PlayerTally& tally = playerThread->tally;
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
