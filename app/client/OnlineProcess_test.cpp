// Separate dicecourt processes, each with its own data folder and script, meet from the menu on one
// dicecourt-server, play the match by computer to the finish window and go back to the menu.
#include "harness/ChildProcess.h"
#include "harness/OnlineDevice.h"
#include "harness/RecordFiles.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace dc {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Game time inside the match runs this much faster; the menu and matchmaking keep real time.
constexpr const char* kMatchTimeScale = "20";

// From the menu's button to the finish window, and back to the menu.
std::string Script(const std::string& toMatchmaking) {
    return "until Canvas/Menu/QuickGameButton active 60\n" + toMatchmaking +
           "until Matchmaking/MatchPlayers active 10\n"
           "until Canvas/GameFinishWindow/Window active 120\n"
           "click Canvas/GameFinishWindow/Window/LeaveButton\n"
           "until Canvas/Menu/QuickGameButton active 30\n";
}

const std::string kQuickGame = "click Canvas/Menu/QuickGameButton\n";
const std::string kFourPlayerQuick = "click Canvas/Menu/FourPlayerMenuButton\n"
                                     "until Canvas/GameConfiguration active\n"
                                     "click GameConfiguration/Quick\n"
                                     "click GameConfiguration/PlayButton\n";

class OnlineProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        server::ServerHostOptions options;
        options.dataDir = dir.path() / "server";
        host = std::make_unique<server::ServerHost>(options);
        host->Start();
    }

    fs::path Data(int player) const { return dir.path() / ("p" + std::to_string(player)); }

    std::unique_ptr<ChildProcess> Start(int player, const std::string& script) {
        const fs::path file = dir.path() / ("p" + std::to_string(player) + ".script");
        std::ofstream(file) << script;
        return std::make_unique<ChildProcess>(
            DICECOURT_BINARY,
            std::vector<std::string>{"--headless", "--verbose", "--autoplay", "--time-scale", kMatchTimeScale,
                                     "--server", "http://127.0.0.1:" + std::to_string(host->port("backend")),
                                     "--data", Data(player).string(), "--script", file.string()},
            dir.path() / ("p" + std::to_string(player) + ".out"));
    }

    // The first player makes the room; the others queue once it exists, so that they join it
    // rather than each making one of their own.
    void PlayOneMatch(int players, const std::string& toMatchmaking) {
        std::vector<std::unique_ptr<ChildProcess>> processes;
        processes.push_back(Start(0, Script(toMatchmaking)));
        ASSERT_TRUE(WaitFor([&] { return processes[0]->output().find("OnCreatedRoom") != std::string::npos; },
                            seconds(60)))
            << processes[0]->output();
        for (int player = 1; player < players; ++player)
            processes.push_back(Start(player, Script(toMatchmaking)));
        for (auto& process : processes)
            EXPECT_EQ(process->Wait(seconds(240)), 0) << process->outputFile() << "\n" << process->output();
        if (HasFailure()) return;

        const fs::path first = NewestRecord(Data(0));
        const std::vector<std::string> record = OnlineDevice::Comparable(RecordLines(first));
        ASSERT_FALSE(record.empty());
        const nlohmann::json start = nlohmann::json::parse(record.front());
        EXPECT_EQ(start["bots"], nlohmann::json(std::vector<bool>(size_t(players), false))) << start.dump();
        EXPECT_EQ(nlohmann::json::parse(record.back())["e"], "end") << record.back();
        for (int player = 0; player < players; ++player) {
            const fs::path file = NewestRecord(Data(player));
            if (player > 0) {
                EXPECT_EQ(OnlineDevice::Comparable(RecordLines(file)), record) << file;
            }
            ChildProcess verify(DICECOURT_SIM_BINARY, {"--verify", file.string()}, file.string() + ".verify");
            EXPECT_EQ(verify.Wait(seconds(30)), 0) << verify.output();
        }
    }

    server::TempDir dir;
    std::unique_ptr<server::ServerHost> host;
};

TEST_F(OnlineProcesses, TwoClientsPlayAQuickGameToTheEndAndGoBackToTheMenu) {
    PlayOneMatch(2, kQuickGame);
}

TEST_F(OnlineProcesses, FourClientsPlayAFourSeatMatchToTheEndAndGoBackToTheMenu) {
    PlayOneMatch(4, kFourPlayerQuick);
}

} // namespace
} // namespace dc
