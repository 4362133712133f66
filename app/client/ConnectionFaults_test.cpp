// Connections that fail under running dicecourt processes: the relay restarted mid-match, and a
// client frozen mid-match. Every client is its own process on one set of services on loopback;
// afterwards the back-end must hold every stake charged once and every prize paid once.
#include "harness/ChildProcess.h"
#include "harness/OnlineDevice.h"
#include "harness/RecordFiles.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

namespace dc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kStartCoins = 2500;
constexpr int kStake = 500;
const std::string kRelayKey = "relay-key-of-the-connection-fault-tests";

// Into the menu, then a random two-player match at the first stake, until it has started.
const std::string kEnterTwoPlayerMatch = "until Canvas/Menu/TwoPlayerButton active 60\n"
                                         "click Canvas/Menu/TwoPlayerButton\n"
                                         "until Canvas/GameConfiguration active\n"
                                         "click Canvas/GameConfiguration/PlayButton\n"
                                         "until Canvas/LeaveButton active 60\n";

// Into the menu, then a random four-seat Quick match, until it has started.
const std::string kEnterFourPlayerMatch = "until Canvas/Menu/FourPlayerMenuButton active 60\n"
                                          "click Canvas/Menu/FourPlayerMenuButton\n"
                                          "until Canvas/GameConfiguration active\n"
                                          "click GameConfiguration/Quick\n"
                                          "click GameConfiguration/PlayButton\n"
                                          "until Canvas/LeaveButton active 60\n";

// One player's figures as the back-end holds them.
struct Ledger {
    int coins = 0;
    int gamesPlayed = 0;
    int twoPlayerWins = 0;
    int fourPlayerWins = 0;
};

// The port a dicecourt-server writes into DATA/ports.json once it listens; 0 after `limit`.
int ListeningPort(const fs::path& dataDir, const std::string& service, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(dataDir / "ports.json");
        const nlohmann::json ports = nlohmann::json::parse(in, nullptr, false);
        if (ports.is_object() && ports.value(service, 0) != 0) return ports.value(service, 0);
        std::this_thread::sleep_for(20ms);
    }
    return 0;
}

bool WaitForOutput(const ChildProcess& process, const std::string& text, std::chrono::milliseconds limit) {
    return WaitFor([&] { return process.output().find(text) != std::string::npos; }, limit);
}

class ConnectionFaultsTest : public testing::Test {
protected:
    // The services in this process; `options` may leave the relay to a process of its own.
    void StartServices(server::ServerHostOptions options) {
        options.dataDir = dir.path() / "server";
        options.relayTokenKey = kRelayKey;
        host = std::make_unique<server::ServerHost>(options);
        host->Start();
    }

    // A `dicecourt-server --role relay` of the same deployment; port 0 lets the OS choose.
    std::unique_ptr<ChildProcess> StartRelay(int port) {
        const fs::path data = dir.path() / "relay", config = dir.path() / "relay.toml";
        std::ofstream(config) << "[secrets]\nrelay_token_key = \"" << kRelayKey << "\"\n";
        fs::create_directories(data);
        fs::remove(data / "ports.json");
        return std::make_unique<ChildProcess>(
            DICECOURT_SERVER_BINARY,
            std::vector<std::string>{"--config", config.string(), "--role", "relay", "--data", data.string(),
                                     "--relay-port", std::to_string(port), "--log-level", "warn"},
            dir.path() / ("relay-" + std::to_string(++relayStarts) + ".log"));
    }

    // A headless client with its own data folder running `script`; its output in NAME.log.
    // `options` come first (--autoplay).
    std::unique_ptr<ChildProcess> StartClient(const std::string& name, const std::string& script,
                                              std::vector<std::string> options = {}) {
        const fs::path file = dir.path() / (name + ".script");
        std::ofstream(file) << script;
        options.insert(options.end(), {"--headless", "--verbose", "--server",
                                       "http://127.0.0.1:" + std::to_string(host->port("backend")),
                                       "--script", file.string(), "--data", (dir.path() / name).string()});
        return std::make_unique<ChildProcess>(DICECOURT_BINARY, options, dir.path() / (name + ".log"));
    }

    // Every account's figures, by account id.
    std::map<std::string, Ledger> Ledgers() const {
        std::map<std::string, Ledger> ledgers;
        server::OpenDatabase("", dir.path() / "server")->Read([&](server::SqlSession& sql) {
            for (const server::SqlRow& row : sql.Query("SELECT id FROM accounts"))
                ledgers[row.Text(0)];
            for (const server::SqlRow& row : sql.Query("SELECT account_id, data_key, value FROM user_data")) {
                Ledger& ledger = ledgers[row.Text(0)];
                const std::string key = row.Text(1);
                if (key == "Coins") ledger.coins = std::stoi(row.Text(2));
                if (key == "GamesPlayed") ledger.gamesPlayed = std::stoi(row.Text(2));
                if (key == "TwoPlayerWins") ledger.twoPlayerWins = std::stoi(row.Text(2));
                if (key == "FourPlayerWins") ledger.fourPlayerWins = std::stoi(row.Text(2));
            }
        });
        return ledgers;
    }

    server::TempDir dir;
    std::unique_ptr<server::ServerHost> host;
    int relayStarts = 0;
};

// The relay dies with SIGKILL while two clients play a match and comes back on its port. Both
// clients lose their connection, return to "LoginSplash", log in again as the same guests and
// reach the menu. The match is lost to both: one stake each, no prize.
TEST_F(ConnectionFaultsTest, ARelayRestartedMidMatchSendsEveryClientBackThroughLogin) {
    std::unique_ptr<ChildProcess> relay = StartRelay(0);
    const int relayPort = ListeningPort(dir.path() / "relay", "relay", 10s);
    ASSERT_NE(relayPort, 0) << relay->output();
    server::ServerHostOptions options;
    options.only = {"backend", "chat", "maker", "social"};
    options.ports["relay"] = relayPort;
    StartServices(options);

    const std::string script = kEnterTwoPlayerMatch + "until Canvas/SplashCanvas active 60\n"
                                                      "until Canvas/Menu/TwoPlayerButton active 60\n"
                                                      "expect-log Disconnected from photon\n";
    // The second searches once the first has made its room, so that it joins that room.
    std::unique_ptr<ChildProcess> first = StartClient("first", script);
    ASSERT_TRUE(WaitForOutput(*first, "OnCreatedRoom", 60s)) << first->output();
    std::unique_ptr<ChildProcess> second = StartClient("second", script);
    for (ChildProcess* client : {first.get(), second.get()})
        ASSERT_TRUE(WaitForOutput(*client, "SET TURN CALLED", 60s)) << client->output();
    ASSERT_EQ(second->output().find("isbot: True"), std::string::npos) << "the clients did not meet";

    relay->Signal(SIGKILL);
    relay->Wait(10s);
    relay = StartRelay(relayPort);
    ASSERT_EQ(ListeningPort(dir.path() / "relay", "relay", 10s), relayPort) << relay->output();

    for (ChildProcess* client : {first.get(), second.get()})
        EXPECT_EQ(client->Wait(120s), 0) << client->output();
    const std::map<std::string, Ledger> ledgers = Ledgers();
    ASSERT_EQ(ledgers.size(), 2u) << "a client logged in as a new guest";
    for (const auto& [account, ledger] : ledgers) {
        EXPECT_EQ(ledger.coins, kStartCoins - kStake) << account;
        EXPECT_EQ(ledger.gamesPlayed, 1) << account;
        EXPECT_EQ(ledger.twoPlayerWins, 0) << account;
    }
}

// Four clients play a random four-seat match, each played by the computer; one is frozen with
// SIGSTOP mid-match, well past the match's 0.2 s background timeout. A frozen client cannot say
// goodbye: the relay drops it when it stops answering (its peer timeout, 2 s here), the others
// see it leave, play on and agree on the finish. Let go again, the frozen client finds its
// connection gone, goes back through "LoginSplash" and reaches the menu as the same guest.
TEST_F(ConnectionFaultsTest, AClientFrozenMidMatchIsSeenLeavingAndTheOthersPlayOnToOneFinish) {
    server::ServerHostOptions options;
    options.relay.transport.peerTimeoutMs = 2000;
    StartServices(options);
    const std::vector<std::string> autoplay = {"--autoplay", "--time-scale", "20"};
    const std::string player = kEnterFourPlayerMatch + "until Canvas/GameFinishWindow/Window active 180\n"
                                                       "wait 2\n"; // the prize's write on its way
    const std::string frozen = kEnterFourPlayerMatch + "until Canvas/SplashCanvas active 120\n"
                                                       "until Canvas/Menu/QuickGameButton active 60\n";
    std::vector<std::unique_ptr<ChildProcess>> clients;
    clients.push_back(StartClient("p0", player, autoplay));
    ASSERT_TRUE(WaitForOutput(*clients[0], "OnCreatedRoom", 60s)) << clients[0]->output();
    for (const char* name : {"p1", "p2"})
        clients.push_back(StartClient(name, player, autoplay));
    clients.push_back(StartClient("frozen", frozen, autoplay));
    ChildProcess& victim = *clients.back();
    // A few turns into the match.
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string output = victim.output();
            size_t turns = 0;
            for (size_t at = output.find("SET TURN CALLED"); at != std::string::npos;
                 at = output.find("SET TURN CALLED", at + 1))
                ++turns;
            return turns >= 6;
        },
        120s))
        << victim.output();
    victim.Signal(SIGSTOP);
    for (size_t i = 0; i + 1 < clients.size(); ++i)
        EXPECT_TRUE(WaitForOutput(*clients[i], "Player disconnected: ", 30s)) << clients[i]->output();
    victim.Signal(SIGCONT);
    for (auto& client : clients)
        EXPECT_EQ(client->Wait(240s), 0) << client->outputFile() << "\n" << client->output();
    if (HasFailure()) return;

    // The three who stayed recorded the same match, to the same end.
    std::vector<std::string> record;
    for (const char* name : {"p0", "p1", "p2"}) {
        const std::vector<std::string> lines =
            OnlineDevice::Comparable(ReadLines(NewestMatchRecord(dir.path() / name)));
        if (record.empty()) record = lines;
        EXPECT_EQ(lines, record) << name;
    }
    ASSERT_FALSE(record.empty());
    const nlohmann::json start = nlohmann::json::parse(record.front()),
                         end = nlohmann::json::parse(record.back());
    ASSERT_EQ(end["e"], "end") << record.back();
    ASSERT_EQ(start["bots"], nlohmann::json(std::vector<bool>(4, false))) << start.dump();

    // Every stake charged once, the prizes of the agreed places paid once, nobody else paid.
    const std::map<std::string, Ledger> ledgers = Ledgers();
    ASSERT_EQ(ledgers.size(), 4u) << "the frozen client came back as a new guest";
    std::map<std::string, int> prizes;
    for (size_t place = 0; place < end["order"].size() && place < 2; ++place)
        prizes[start["seats"][end["order"][place].get<int>()]] = end["prizes"][place].get<int>();
    const std::string winner = start["seats"][end["order"][0].get<int>()];
    for (const auto& [account, ledger] : ledgers) {
        EXPECT_EQ(ledger.gamesPlayed, 1) << account;
        EXPECT_EQ(ledger.coins, kStartCoins - kStake + prizes[account]) << account;
        EXPECT_EQ(ledger.fourPlayerWins, account == winner ? 1 : 0) << account;
    }
}

} // namespace
} // namespace dc
