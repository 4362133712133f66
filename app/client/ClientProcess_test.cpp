// The dicecourt program itself: seeds, and several clients meeting on one server.
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"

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

// Runs the client with `arguments` (at most two minutes) and collects standard output and error.
Finished Client(const std::string& arguments) {
    const std::string command = "timeout 120 " DICECOURT_BINARY " " + arguments + " 2>&1";
    Finished run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, read);
    run.status = ::pclose(pipe);
    return run;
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

} // namespace
} // namespace dc
