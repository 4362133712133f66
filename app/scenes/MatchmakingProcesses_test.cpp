// Separate dicecourt processes, each with its own data folder and script, meet through the set-up
// and matchmaking screens on one dicecourt-server and start the same match.
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace dc {
namespace {

namespace fs = std::filesystem;

// The start line of the newest match record in a client's data folder, without what each
// device holds for itself.
nlohmann::json StartLine(const fs::path& dataFolder) {
    fs::path newest;
    for (const auto& entry : fs::directory_iterator(dataFolder / "client" / "matches"))
        if (newest.empty() || entry.path().filename() > newest.filename()) newest = entry.path();
    std::ifstream file(newest);
    std::string line;
    std::getline(file, line);
    nlohmann::json start = nlohmann::json::parse(line);
    for (const char* own : {"m", "local", "slots"})
        start.erase(own);
    return start;
}

TEST(MatchmakingProcesses, TwoClientsMeetFromTheMenuAndStartTheSameMatch) {
    server::TempDir dir;
    server::ServerHostOptions options;
    options.dataDir = dir.path() / "server";
    server::ServerHost host(options);
    host.Start();
    const fs::path script = dir.path() / "meet.txt";
    std::ofstream(script) << "until Canvas/Menu/TwoPlayerButton active 60\n"
                             "click Canvas/Menu/TwoPlayerButton\n"
                             "click GameConfiguration/PlayButton\n"
                             "until Matchmaking/MatchPlayers active 5\n"
                             "until Slots/Slot0/Avatar active 30\n"
                             "until Player0 active 30\n"
                             "wait 2\n"
                             "expect-log SET TURN CALLED\n";
    const std::string client = "timeout 120 " DICECOURT_BINARY " --headless --server http://127.0.0.1:" +
                               std::to_string(host.port("backend")) + " --script " + script.string();
    // The second one queues after the first has made its room: two that fail a random join at the
    // same moment both make a room.
    const std::string command = client + " --data " + (dir.path() / "a").string() + " > " +
                                (dir.path() / "a.out").string() + " 2>&1 & sleep 2; " + client + " --data " +
                                (dir.path() / "b").string() + " > " + (dir.path() / "b.out").string() +
                                " 2>&1; b=$?; wait $!; a=$?; exit $((a + b))";
    ASSERT_EQ(std::system(command.c_str()), 0) << "see " << dir.path();

    const nlohmann::json first = StartLine(dir.path() / "a"), second = StartLine(dir.path() / "b");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first["bots"], nlohmann::json::parse("[false,false]")) << first.dump();
}

} // namespace
} // namespace dc
