#include "tools/loadgen/matchmaking_load.h"

#include "app/scenes/SceneArt.h"
#include "engine/core/World.h"
#include "match/GameManager.h"
#include "match/PlayerObject.h"
#include "matchscreen/GameGUIController.h"
#include "online/MatchmakingManager.h"
#include "online/RelayConnection.h"
#include "tools/loadgen/frame_loop.h"
#include "tools/loadgen/online_services.h"
#include "tools/loadgen/relay_stats.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace dc::loadgen {

namespace {

using Clock = std::chrono::steady_clock;

enum class Queue { Two, Four, Private };

// "two=45,four=35,private=20" → weights by Queue; empty on a malformed mix.
std::vector<double> ParseMix(const std::string& text) {
    std::vector<double> weights(3, 0.0);
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ',')) {
        const size_t equals = part.find('=');
        if (equals == std::string::npos) return {};
        const std::string name = part.substr(0, equals);
        const double weight = std::atof(part.c_str() + equals + 1);
        const int index = name == "two" ? 0 : name == "four" ? 1 : name == "private" ? 2 : -1;
        if (index < 0 || weight < 0) return {};
        weights[index] = weight;
    }
    if (weights[0] + weights[1] + weights[2] <= 0) return {};
    return weights;
}

// What the client worlds share: the figures, the private rooms waiting for a guest, and the
// records of each match for the comparison at its end.
struct Shared {
    std::mutex lock;
    MatchmakingLoadResult result;
    LatencyHistogram toMatch;
    std::deque<std::string> privateCodes;
    struct Match {
        int humans = 0;
        std::vector<std::vector<std::string>> records; // comparable
        std::vector<std::vector<std::string>> written; // as each device wrote it
    };
    std::filesystem::path desyncFolder;   // where the records of desynced matches go, when given
    std::map<std::string, Match> matches; // by room name
    std::atomic<bool> queueing{true};

    void LoginRetried() {
        std::lock_guard hold(lock);
        ++result.loginRetries;
    }

    void Error(const std::string& what) {
        std::lock_guard hold(lock);
        ++result.errors;
        if (result.firstError.empty()) result.firstError = what;
        // Counted by kind: without the ids of players and rooms.
        static const std::regex ids("[0-9A-Fa-f]{12,}: |[0-9A-Fa-f]{12,}");
        ++result.errorKinds[std::regex_replace(what, ids, "")];
    }
    // One device's record at its finish window; the match is compared once all its humans gave
    // theirs, as far as each goes (a device that finished first has the shorter record).
    void Finished(const std::string& room, int humans, const std::vector<std::string>& record) {
        std::lock_guard hold(lock);
        Match& match = matches[room];
        match.humans = humans;
        match.records.push_back(OnlineDevice::Comparable(record));
        match.written.push_back(record);
        if (static_cast<int>(match.records.size()) < match.humans) return;
        ++result.completed;
        const std::vector<std::string>& first = match.records.front();
        for (const auto& other : match.records) {
            const size_t common = std::min(first.size(), other.size());
            const auto differ = std::mismatch(first.begin(), first.begin() + common, other.begin());
            if (differ.first != first.begin() + common) {
                ++result.desynced;
                if (result.firstDesync.empty())
                    result.firstDesync = "room " + room + ": " + differ.first->substr(0, 300) + " / " +
                                         differ.second->substr(0, 300);
                KeepRecords(room, match);
                break;
            }
        }
        matches.erase(room);
    }

    void KeepRecords(const std::string& room, const Match& match) const {
        if (desyncFolder.empty()) return;
        std::filesystem::create_directories(desyncFolder);
        for (size_t device = 0; device < match.written.size(); ++device) {
            std::ofstream file(desyncFolder / (room + "-" + std::to_string(device) + ".jsonl"));
            for (const std::string& line : match.written[device])
                file << line << '\n';
        }
    }
};

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const char* CauseName(RelayDisconnectCause cause) {
    switch (cause) {
    case RelayDisconnectCause::None:
        return "none";
    case RelayDisconnectCause::DisconnectByClientLogic:
        return "by the client";
    case RelayDisconnectCause::DisconnectByServer:
        return "by the server";
    case RelayDisconnectCause::ClientTimeout:
        return "the server stopped answering";
    case RelayDisconnectCause::ExceptionOnConnect:
        return "could not connect";
    case RelayDisconnectCause::BackgroundTimeout:
        return "paused past the background timeout";
    }
    return "?";
}

// One client world and where it is on its way round: logging in, idle in the lobby, queued,
// playing, leaving.
class Client : public RelayCallbacks {
public:
    Client(int index, const MatchmakingLoadOptions& options, const std::vector<double>& mix, SceneArt& art,
           const OnlineEndpoints& services, Shared& shared)
        : options_(options), mix_(mix), shared_(shared) {
        OnlineDeviceOptions deviceOptions;
        deviceOptions.clock = ClockKind::Scaled;
        deviceOptions.timeScale = options.timeScale;
        deviceOptions.seed = static_cast<std::uint64_t>(index) + 1;
        deviceOptions.name = "C" + std::to_string(index);
        device_ = std::make_unique<OnlineDevice>(deviceOptions, art, services);
        connection().client.AddCallbackTarget(this);
        StartLogIn();
    }

    ~Client() override {
        World::Scope scope(device_->world());
        connection().client.RemoveCallbackTarget(this);
    }
    void OnDisconnected(RelayDisconnectCause cause, const std::string&) override { cause_ = cause; }

    bool idleOrFailed() const { return state_ == State::Idle || state_ == State::Failed; }
    World& world() { return device_->world(); }

    void Tick() {
        World::Scope scope(device_->world());
        device_->world().tick();
        if (state_ != State::Failed && !connection().client.IsConnected() && state_ != State::LoggingIn) {
            Fail(std::string("lost the relay connection (") + CauseName(cause_) + ", " + StateName() +
                 "): " + connection().client.disconnectMessage());
            return;
        }
        Step();
    }

private:
    enum class State { LoggingIn, Idle, Queued, Playing, Leaving, Failed };

    RelayConnection& connection() { return device_->connection(); }
    GameManager& game() { return GameManager::Instance(); }
    MatchmakingManager& matchmaking() { return MatchmakingManager::Instance(); }

    void Fail(const std::string& what) {
        shared_.Error(device_->id() + ": " + what);
        Become(State::Failed);
    }

    void Step() {
        switch (state_) {
        case State::LoggingIn:
            return LoggingIn();
        case State::Idle:
            if (shared_.queueing && device_->inLobby()) Enqueue();
            return;
        case State::Queued:
            return Waiting();
        case State::Playing:
            return Playing();
        case State::Leaving:
            if (!connection().client.InRoom() && device_->inLobby()) return Become(State::Idle);
            return FailAfterQueueLimit("leaving");
        case State::Failed:
            return;
        }
    }

    const char* StateName() const {
        switch (state_) {
        case State::LoggingIn:
            return "logging in";
        case State::Idle:
            return "idle";
        case State::Queued:
            return "queued";
        case State::Playing:
            return "playing";
        case State::Leaving:
            return "leaving";
        case State::Failed:
            return "failed";
        }
        return "?";
    }

    // A player whose login fails or hangs starts the game again, a few seconds later, as the
    // login screen asks; after the last attempt it is an error.
    static constexpr int kLoginAttempts = 3;
    static constexpr double kLoginAttemptSeconds = 20;
    static constexpr double kLoginRetrySeconds = 2;

    void StartLogIn() {
        ++loginAttempts_;
        loginAnswered_ = false;
        loginFailure_.clear();
        retryingSince_.reset();
        Become(State::LoggingIn);
        device_->LogIn([this, attempt = loginAttempts_](const std::string& error) {
            if (attempt != loginAttempts_) return; // an earlier attempt's late answer
            loginAnswered_ = true;
            loginFailure_ = error;
        });
    }

    void LoggingIn() {
        RelayClient& client = connection().client;
        if (retryingSince_) {
            if (client.state() == RelayClientState::Disconnected &&
                SecondsSince(*retryingSince_) > kLoginRetrySeconds)
                StartLogIn();
            return;
        }
        if (device_->inLobby()) return Become(State::Idle);
        std::string failure = loginFailure_;
        if (failure.empty() && loginAnswered_ && client.state() == RelayClientState::Disconnected)
            failure = std::string("relay connection ended (") + CauseName(cause_) + ")";
        if (failure.empty() && SecondsSince(stateSince_) > kLoginAttemptSeconds)
            failure = "not in the lobby after " + std::to_string(int(kLoginAttemptSeconds)) + " s";
        if (failure.empty()) return;
        if (loginAttempts_ >= kLoginAttempts)
            return Fail("login failed " + std::to_string(kLoginAttempts) + " times, last: " + failure +
                        LoginState());
        shared_.LoginRetried();
        client.Disconnect();
        retryingSince_ = Clock::now();
    }

    void Become(State state) {
        state_ = state;
        stateSince_ = Clock::now();
    }

    // The steps without a limit of their own (the relay's answers) get the queue's.
    void FailAfterQueueLimit(const char* doing) {
        if (SecondsSince(stateSince_) <= options_.queueLimit) return;
        Fail(std::string("still ") + doing + " after " + std::to_string(options_.queueLimit) + " s" +
             LoginState());
    }

    std::string LoginState() {
        RelayClient& client = connection().client;
        return std::string(" (back-end login answered: ") + (loginAnswered_ ? "yes" : "no") +
               ", relay client state " + std::to_string(int(client.state())) + " \"" +
               client.disconnectMessage() + "\", in the lobby: " + (device_->inLobby() ? "yes" : "no") +
               ", scene " + world().scenes().activeSceneName() + ")";
    }

    Queue Draw() {
        const float total = static_cast<float>(mix_[0] + mix_[1] + mix_[2]);
        const float draw = device_->world().random().Range(0.0f, total);
        if (draw < mix_[0]) return Queue::Two;
        return draw < mix_[0] + mix_[1] ? Queue::Four : Queue::Private;
    }

    void Enqueue() {
        const Queue queue = Draw();
        GameManager& gm = game();
        gm.mode = MyGameMode::Classic;
        gm.payoutCoins = 500;
        gm.type = queue == Queue::Two    ? MyGameType::TwoPlayer
                  : queue == Queue::Four ? MyGameType::FourPlayer
                                         : MyGameType::Private;
        gm.requiredPlayers = queue == Queue::Two ? 2 : 4;
        device_->record.clear();
        queuedAt_ = Clock::now();
        owner_ = false;
        codeShared_ = false;
        started_ = false;
        Become(State::Queued);
        if (queue != Queue::Private) return matchmaking().JoinRoomAndStartGame();
        std::string code;
        {
            std::lock_guard hold(shared_.lock);
            if (!shared_.privateCodes.empty()) {
                code = shared_.privateCodes.front();
                shared_.privateCodes.pop_front();
            }
        }
        if (code.empty()) {
            owner_ = true;
            return matchmaking().CreatePrivateRoom();
        }
        gm.JoinedByID = true;
        matchmaking().FindRoomByCode(code, [this, code](std::optional<int> stake, const std::string&) {
            if (!stake) {
                Become(State::Idle); // the room went before the guest came
                return;
            }
            matchmaking().roomname = code;
            matchmaking().join();
        });
    }

    void Waiting() {
        GameManager& gm = game();
        RelayClient& client = connection().client;
        if (gm.gameSceneStarted) return Started();
        if (owner_ && !codeShared_ && client.InRoom()) {
            std::lock_guard hold(shared_.lock);
            shared_.privateCodes.push_back(client.CurrentRoom()->name);
            codeShared_ = true;
        }
        // The owner's start button, once a friend has come.
        if (owner_ && !started_ && gm.currentPlayersCount >= 2) {
            matchmaking().StartGame();
            started_ = true;
        }
        // A private room nobody comes to any more is left without counting as an error.
        if (owner_ && !shared_.queueing && gm.currentPlayersCount < 2) return Leave();
        if (SecondsSince(queuedAt_) > options_.queueLimit) {
            Fail("no match within " + std::to_string(options_.queueLimit) + " s");
            Leave();
        }
    }

    void Started() {
        GameManager& gm = game();
        RelayClient& client = connection().client;
        room_ = client.CurrentRoom() ? client.CurrentRoom()->name : "";
        playingSince_ = Clock::now();
        Become(State::Playing);
        std::lock_guard hold(shared_.lock);
        shared_.toMatch.Add(static_cast<int64_t>(SecondsSince(queuedAt_) * 1e9));
        if (!client.IsMasterClient()) return;
        ++shared_.result.matchesFormed;
        for (const std::string& id : gm.opponentsIDs)
            if (id.rfind("_BOT", 0) == 0) ++shared_.result.computerSeats;
    }

    void Playing() {
        GameGUIController* screen = GameGUIController::Instance();
        if (screen && screen->FinishWindowActive) {
            int humans = 0;
            for (const auto& seat : screen->playerObjects)
                humans += !seat->isBot;
            shared_.Finished(room_, humans, device_->record);
            screen->LeaveGame(true);
            Become(State::Leaving);
            return;
        }
        if (SecondsSince(playingSince_) > options_.matchLimit) {
            Fail("the match in room " + room_ + " did not end within " + std::to_string(options_.matchLimit) +
                 " s");
            Leave();
        }
    }

    void Leave() {
        if (connection().client.InRoom()) connection().client.LeaveRoom();
        if (game().gameSceneStarted) world().scenes().LoadScene("MenuScene");
        if (state_ != State::Failed) Become(State::Leaving);
    }

    const MatchmakingLoadOptions& options_;
    const std::vector<double>& mix_;
    Shared& shared_;
    std::unique_ptr<OnlineDevice> device_;
    State state_ = State::LoggingIn;
    Clock::time_point stateSince_ = Clock::now();
    int loginAttempts_ = 0;
    bool loginAnswered_ = false;
    std::string loginFailure_;
    std::optional<Clock::time_point> retryingSince_;
    RelayDisconnectCause cause_ = RelayDisconnectCause::None;
    Clock::time_point queuedAt_;
    Clock::time_point playingSince_;
    std::string room_;
    bool owner_ = false;
    bool codeShared_ = false;
    bool started_ = false;
};

// Creates, runs and destroys the clients of one thread, so that each world lives on one thread.
// Client n starts n / loginsPerSecond seconds after `start`, as players do not all come at once.
void RunClients(std::vector<int> indices, const MatchmakingLoadOptions& options,
                const std::vector<double>& mix, const OnlineServices& services, Shared& shared,
                Clock::time_point start, std::atomic<bool>& stop, std::atomic<int>& settled) {
    BlankArt art; // per thread: the art's table is not shared between threads
    FrameLoop frames(options.frameMs / 1000.0);
    std::vector<std::unique_ptr<Client>> clients;
    auto startsAt = [&options](int index) {
        return options.loginsPerSecond > 0 ? index / options.loginsPerSecond : 0.0;
    };
    bool wasSettled = false;
    while (!stop) {
        while (clients.size() < indices.size() && SecondsSince(start) >= startsAt(indices[clients.size()])) {
            const int index = indices[clients.size()];
            clients.push_back(
                std::make_unique<Client>(index, options, mix, art, services.endpoints(index), shared));
            Client& client = *clients.back();
            frames.Add(client.world(), [&client] { client.Tick(); });
        }
        frames.RunOnce(0.02);
        bool allSettled = !shared.queueing && clients.size() == indices.size();
        for (auto& client : clients)
            allSettled = allSettled && client->idleOrFailed();
        if (allSettled != wasSettled) settled += allSettled ? 1 : -1;
        wasSettled = allSettled;
    }
    std::lock_guard hold(shared.lock);
    shared.result.clientFrames += frames.frames();
}

} // namespace

MatchmakingLoadResult RunMatchmakingLoad(const MatchmakingLoadOptions& options) {
    MatchmakingLoadResult failed;
    failed.clients = options.clients;
    const std::vector<double> mix = ParseMix(options.mix);
    if (mix.empty()) {
        failed.firstError = "--mix wants two=W,four=W,private=W";
        return failed;
    }
    OnlineServices services(options.backend, options.relay, options.appId, options.clients,
                            {options.redisUrl, options.relayNodes});
    if (!services.error().empty()) {
        failed.firstError = services.error();
        return failed;
    }

    Shared shared;
    shared.desyncFolder = options.desyncFolder;
    shared.result.clients = options.clients;
    const int threads = std::max(1, std::min(options.threads, options.clients));
    std::vector<std::vector<int>> indices(static_cast<size_t>(threads));
    for (int client = 0; client < options.clients; ++client)
        indices[static_cast<size_t>(client % threads)].push_back(client);
    std::atomic<bool> stop{false};
    std::atomic<int> settled{0};
    const auto start = Clock::now();
    std::vector<std::thread> workers;
    for (auto& part : indices)
        workers.emplace_back(RunClients, part, std::cref(options), std::cref(mix), std::cref(services),
                             std::ref(shared), start, std::ref(stop), std::ref(settled));
    while (SecondsSince(start) < options.seconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    shared.queueing = false;
    // The matches under way play to their end (each client's own limits bound the wait).
    while (settled < threads &&
           SecondsSince(start) < options.seconds + options.matchLimit + options.queueLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    for (std::thread& worker : workers)
        worker.join();

    MatchmakingLoadResult result = shared.result;
    result.seconds = SecondsSince(start);
    result.timeToMatchP50Ms = shared.toMatch.QuantileMs(0.5);
    result.timeToMatchP99Ms = shared.toMatch.QuantileMs(0.99);
    if (settled < threads) {
        ++result.errors;
        if (result.firstError.empty()) result.firstError = "clients were still in matches at the end";
    }
    return result;
}

std::string MatchmakingLoadJson(const MatchmakingLoadResult& r) {
    auto round = [](double value) { return std::round(value * 1000.0) / 1000.0; };
    nlohmann::ordered_json line = {
        {"clients", r.clients},
        {"matches_formed", r.matchesFormed},
        {"computer_seats", r.computerSeats},
        {"time_to_match_p50_ms", round(r.timeToMatchP50Ms)},
        {"time_to_match_p99_ms", round(r.timeToMatchP99Ms)},
        {"completed", r.completed},
        {"desynced", r.desynced},
        {"errors", r.errors},
        {"seconds", round(r.seconds)},
        {"client_frames", r.clientFrames},
        {"login_retries", r.loginRetries},
    };
    if (!r.firstError.empty()) line["first_error"] = r.firstError;
    if (!r.errorKinds.empty()) line["error_kinds"] = r.errorKinds;
    if (!r.firstDesync.empty()) line["first_desync"] = r.firstDesync;
    return line.dump();
}

} // namespace dc::loadgen
