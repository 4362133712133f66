// The journey a player makes from the splash to an offline match and back to the menu, in a real
// window (under Xvfb when it is installed, SDL's offscreen driver otherwise). It takes about 80 s
// of mostly waiting, so it carries the label "long" (`make test-long`).
#include "app/window/RunInWindow.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <utility>

namespace dc {
namespace {

namespace fs = std::filesystem;

// The whole way on the default start: splash, menu, offline, a four-seat table at 500, the match
// played by the computer for the local seat at fifty times the speed, the finish window, and the
// menu again with the stake and prize applied and one more game in the statistics. About 80 s.
TEST(MenuJourney, AnOfflineFourSeatMatchComesBackToTheMenuWithItsCoinsAndItsGame) {
    fs::path folder = fs::temp_directory_path() / ("dc_menu_journey_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const char* shots[] = {"menu", "tables", "finish", "back", "statistics"};
    const auto shot = [&](const char* name) { return "screenshot " + (folder / name).string() + ".png\n"; };
    {
        std::ofstream script(folder / "journey.txt");
        script << "until Canvas/TopBar/Coins/Text text=2500 60\n"
               << shot("menu") << "click Canvas/Menu/PlayOfflineButton\n"
               << "until Canvas/Tables active 5\n"
               << shot("tables") << "click Canvas/Tables/Table4-500\n"
               << "until GameFinishWindow/Window active 600\n"
               << "wait 0.5\n"
               << shot("finish") << "click GameFinishWindow/Window/LeaveButton\n"
               << "until Canvas/Menu/PlayOfflineButton active 30\n"
               << "wait 0.5\n"
               << shot("back") << "click Canvas/TopBar/PlayerAvatar\n"
               << "until PlayerInfoWindow/Window active 5\n"
               << "wait 0.3\n"
               << shot("statistics") << "expect-text \"PlayerInfoWindow/Window/Games played Value\" 1\n"
               << "click PlayerInfoWindow/Window/Close\n"
               << "until PlayerInfoWindow/Window inactive 5\n"
               // A table above any balance logs the balance and shows the dialog.
               << "click Canvas/Menu/PlayOfflineButton\n"
               << "until Canvas/Tables active 5\n"
               << "click Canvas/Tables/Table4-10000\n"
               << "until NotEnoughCoinsDialog active 5\n";
    }
    const WindowRun run =
        RunInWindow("--verbose --autoplay --time-scale 50 --seed 3", folder, folder / "journey.txt", 300);
    const std::string& output = run.output;
    ASSERT_EQ(run.status, 0) << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
    for (const char* name : shots)
        EXPECT_GT(fs::file_size(folder / (std::string(name) + ".png")), 0u) << name;
    // The stake came off and the place's prize went on: 1500 for the first, 500 for the second.
    int prize = -1;
    for (const auto& [result, coins] :
         {std::pair{"You won!", 1500}, {"2nd place", 500}, {"3rd place", 0}, {"4th place", 0}})
        if (output.find(std::string("Results: ") + result) != std::string::npos) prize = coins;
    ASSERT_NE(prize, -1) << "no result in the log";
    EXPECT_NE(output.find("Fee: 10000  Coins: " + std::to_string(2500 - 500 + prize)), std::string::npos);
    fs::remove_all(folder);
}

} // namespace
} // namespace dc
