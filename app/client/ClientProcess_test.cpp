// The dicecourt program itself: seeds, and several clients meeting on one server.
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace dc {
namespace {

namespace fs = std::filesystem;

struct Finished {
    int status = -1;
    std::string output;
};

// Runs a shell command line and collects its standard output.
Finished Shell(const std::string& command) {
    Finished run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, read);
    run.status = ::pclose(pipe);
    return run;
}

// Runs the client with `arguments` (at most two minutes) and collects standard output and error.
Finished Client(const std::string& arguments) {
    return Shell("timeout 120 " DICECOURT_BINARY " " + arguments + " 2>&1");
}

// The dice values the local seat rolled, from the verbose log of an offline match.
std::string Dice(const std::string& output) {
    std::istringstream lines(output);
    std::string line, dice;
    while (std::getline(lines, line))
        if (line.starts_with("Value: ")) dice += line.substr(7) + " ";
    return dice;
}

TEST(ClientProcessTest, RunsDealDifferentDiceUnlessTheSeedIsGiven) {
    server::TempDir dir;
    const auto match = [&](const std::string& name, const std::string& seed) {
        Finished run = Client("--headless --offline Classic --verbose " + seed + " --data " +
                              (dir.path() / name).string());
        EXPECT_EQ(run.status, 0) << run.output;
        return Dice(run.output);
    };
    const std::string first = match("a", ""), second = match("b", "");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(match("c", "--seed 9"), match("d", "--seed 9"));
}

TEST(ClientProcessTest, ClientsWithOneSeedMeetOnOneServerAsDifferentGuests) {
    server::TempDir dir;
    server::ServerHostOptions options;
    options.dataDir = dir.path() / "server";
    server::ServerHost host(options);
    host.Start();
    const std::string server = "--server http://127.0.0.1:" + std::to_string(host.port("backend"));
    const std::string a = (dir.path() / "a").string(), b = (dir.path() / "b").string();
    // Both at once: each prints its arrival.
    Finished both =
        Client("--headless --seed 7 " + server + " --data " + a +
               " & " DICECOURT_BINARY " --headless --seed 7 " + server + " --data " + b + "; wait");
    EXPECT_EQ(both.status, 0) << both.output;
    size_t arrivals = 0;
    for (size_t at = both.output.find("MenuScene after"); at != std::string::npos;
         at = both.output.find("MenuScene after", at + 1))
        ++arrivals;
    EXPECT_EQ(arrivals, 2u) << both.output;

    // Two accounts on the one back-end, and neither client started services of its own.
    std::set<std::string> accounts;
    server::OpenDatabase("", options.dataDir)->Read([&](server::SqlSession& sql) {
        for (const server::SqlRow& row : sql.Query("SELECT id FROM accounts"))
            accounts.insert(row.Text(0));
    });
    EXPECT_EQ(accounts.size(), 2u);
    EXPECT_FALSE(fs::exists(fs::path(a) / "server"));

    Finished unreachable = Client("--headless --server http://127.0.0.1:9 --data " + a);
    EXPECT_NE(unreachable.status, 0);
    EXPECT_NE(unreachable.output.find("cannot reach the server"), std::string::npos) << unreachable.output;
}

// Two clients meet in a random two-player match; one is killed with SIGKILL once its match has
// started. The other sees it leave within the relay's timeout, wins at once, and the back-end
// has every stake charged once and the one prize paid once.
TEST(ClientProcessTest, AClientKilledMidMatchLeavesItAndTheOtherWins) {
    server::TempDir dir;
    server::ServerHostOptions options;
    options.dataDir = dir.path() / "server";
    server::ServerHost host(options);
    host.Start();
    const auto script = [&](const std::string& name, const std::string& end) {
        const fs::path file = dir.path() / (name + ".script");
        std::ofstream(file) << "until Canvas/Menu/TwoPlayerButton active 60\n"
                               "click Canvas/Menu/TwoPlayerButton\n"
                               "until Canvas/GameConfiguration active\n"
                               "click Canvas/GameConfiguration/PlayButton\n"
                               "until Canvas/LeaveButton active 60\n"
                            << end;
        return file.string();
    };
    const std::string winner =
        script("winner", "until Canvas/GameFinishWindow/Window active 60\n"
                         "expect-text Canvas/GameFinishWindow/Window/Row0/FirstPrize/Text 1000\n"
                         // the prize's write on its way before the client quits
                         "wait 2\n");
    const std::string victim = script("victim", "wait 100\n");
    const std::string flags =
        "--headless --verbose --server http://127.0.0.1:" + std::to_string(host.port("backend"));
    const std::string victimLog = (dir.path() / "victim.log").string();
    // The winner searches first, so that the victim joins its room rather than racing it.
    const std::string client = "timeout 120 " DICECOURT_BINARY " " + flags;
    // The victim's shell becomes the client itself, so that the SIGKILL reaches the client.
    const std::string victimRun = "(exec " DICECOURT_BINARY " " + flags + " --script " + victim + " --data " +
                                  (dir.path() / "v").string() + " > " + victimLog + " 2>&1)";
    Finished run = Shell("(" + client + " --script " + winner + " --data " + (dir.path() / "w").string() +
                         " & winner=$!; sleep 2; " + victimRun +
                         " & victim=$!; for i in $(seq 100); do grep -q 'SET TURN CALLED' " + victimLog +
                         " && break; sleep 0.2; done; kill -9 $victim; wait $winner) 2>&1");
    std::ifstream victimOutput(victimLog);
    const std::string victimLines((std::istreambuf_iterator<char>(victimOutput)), {});
    ASSERT_EQ(victimLines.find("isbot: True"), std::string::npos) << "the clients did not meet\n"
                                                                  << victimLines;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Player disconnected: "), std::string::npos) << run.output;

    std::vector<int> coins;
    server::OpenDatabase("", options.dataDir)->Read([&](server::SqlSession& sql) {
        for (const server::SqlRow& row : sql.Query("SELECT value FROM user_data WHERE data_key = 'Coins'"))
            coins.push_back(std::stoi(row.Text(0)));
    });
    std::sort(coins.begin(), coins.end());
    EXPECT_EQ(coins, (std::vector<int>{2500 - 500, 2500 - 500 + 1000}));
}

} // namespace
} // namespace dc
