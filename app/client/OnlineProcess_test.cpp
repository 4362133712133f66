// Separate dicecourt processes, each with its own data folder and script, meet from the menu on one
// dicecourt-server, play the match by computer to the finish window and go back to the menu.
#include "harness/ChildProcess.h"
#include "harness/OnlineDevice.h"
#include "harness/RecordFiles.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// From the menu through `buttons` to the matchmaking screen.
std::string ToMatchmaking(const std::string& buttons) {
    return "until Canvas/Menu/QuickGameButton active 60\n" + buttons +
           "until Matchmaking/MatchPlayers active 10\n";
}

// On to the finish window, and back to the menu.
const std::string kToTheEndAndBack = "until Canvas/GameFinishWindow/Window active 120\n"
                                     "click Canvas/GameFinishWindow/Window/LeaveButton\n"
                                     "until Canvas/Menu/QuickGameButton active 30\n";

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

    // Headless, or in a window of its own under an X server of its own.
    enum class Shown { Headless, Window };

    std::unique_ptr<ChildProcess> Start(int player, const std::string& script, Shown shown) {
        const fs::path file = dir.path() / ("p" + std::to_string(player) + ".script");
        std::ofstream(file) << script;
        std::vector<std::string> arguments = {
            "--verbose", "--autoplay",
            "--server",  "http://127.0.0.1:" + std::to_string(host->port("backend")),
            "--data",    Data(player).string(),
            "--script",  file.string()};
        const fs::path output = dir.path() / ("p" + std::to_string(player) + ".out");
        if (shown == Shown::Window) {
            arguments.insert(arguments.begin(),
                             {"xvfb-run", "-a", "-s", "-screen 0 1280x1400x24", DICECOURT_BINARY});
            return std::make_unique<ChildProcess>("/usr/bin/env", arguments, output);
        }
        arguments.insert(arguments.begin(), {"--headless", "--time-scale", kMatchTimeScale});
        return std::make_unique<ChildProcess>(DICECOURT_BINARY, arguments, output);
    }

    // The first player makes the room; the others queue once it exists, so that they join it
    // rather than each making one of their own. Each runs its script to the end.
    void Meet(int players, const std::function<std::string(int player)>& script, Shown shown) {
        std::vector<std::unique_ptr<ChildProcess>> processes;
        processes.push_back(Start(0, script(0), shown));
        ASSERT_TRUE(WaitFor([&] { return processes[0]->output().find("OnCreatedRoom") != std::string::npos; },
                            seconds(60)))
            << processes[0]->output();
        for (int player = 1; player < players; ++player)
            processes.push_back(Start(player, script(player), shown));
        for (auto& process : processes)
            EXPECT_EQ(process->Wait(seconds(240)), 0) << process->outputFile() << "\n" << process->output();
    }

    void PlayOneMatch(int players, const std::string& toMatchmaking) {
        Meet(
            players, [&](int) { return ToMatchmaking(toMatchmaking) + kToTheEndAndBack; }, Shown::Headless);
        if (HasFailure()) return;

        const fs::path first = NewestMatchRecord(Data(0));
        const std::vector<std::string> record = OnlineDevice::Comparable(ReadLines(first));
        ASSERT_FALSE(record.empty());
        const nlohmann::json start = nlohmann::json::parse(record.front());
        EXPECT_EQ(start["bots"], nlohmann::json(std::vector<bool>(size_t(players), false))) << start.dump();
        EXPECT_EQ(nlohmann::json::parse(record.back())["e"], "end") << record.back();
        for (int player = 0; player < players; ++player) {
            const fs::path file = NewestMatchRecord(Data(player));
            if (player > 0) {
                EXPECT_EQ(OnlineDevice::Comparable(ReadLines(file)), record) << file;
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

// Two real windows: each shows the other player on the matchmaking screen, then the match. With
// DC_KEEP_SCREENSHOTS=FOLDER the screenshots are copied there for looking at.
TEST_F(OnlineProcesses, TwoWindowsShowEachOtherWhileMatchingAndThenTheMatch) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const auto shot = [&](int player, const std::string& what) {
        return dir.path() / ("p" + std::to_string(player) + "-" + what + ".png");
    };
    Meet(
        2,
        [&](int player) {
            return ToMatchmaking(kQuickGame) + "until Slots/Slot0/Avatar active 30\nscreenshot " +
                   shot(player, "matchmaking").string() +
                   "\nuntil Canvas/LeaveButton active 60\nwait 3\nscreenshot " +
                   shot(player, "match").string() + "\n";
        },
        Shown::Window);
    if (HasFailure()) return;
    for (int player = 0; player < 2; ++player)
        for (const char* what : {"matchmaking", "match"}) {
            EXPECT_GT(fs::file_size(shot(player, what)), 0u);
            if (const char* keep = std::getenv("DC_KEEP_SCREENSHOTS"))
                fs::copy_file(shot(player, what), fs::path(keep) / shot(player, what).filename(),
                              fs::copy_options::overwrite_existing);
        }
    EXPECT_EQ(OnlineDevice::Comparable({ReadLines(NewestMatchRecord(Data(0))).front()}),
              OnlineDevice::Comparable({ReadLines(NewestMatchRecord(Data(1))).front()}));
}

} // namespace
} // namespace dc
