// The menu in a real window (under Xvfb when it is installed, SDL's offscreen driver otherwise),
// reached through the development entry: taps at screen positions go through hit testing to the
// menu's buttons and windows.
#include "app/window/RunInWindow.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace dc {
namespace {

namespace fs = std::filesystem;

TEST(WindowedMenu, TapsOpenTheTablesAndTheNotEnoughCoinsDialogAndTheScreenIsSaved) {
    fs::path folder = fs::temp_directory_path() / ("dc_menu_e2e_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path menu = folder / "menu.png", tables = folder / "tables.png";
    {
        // Canvas positions (720 x 1280, y down): OFFLINE, then the 4-seat table at 10000.
        std::ofstream script(folder / "menu.txt");
        script << "until Canvas/TopBar/Coins/Text \"text=2 500\" 30\n"
               << "screenshot " << menu.string() << "\n"
               << "click Canvas/Menu/ScreenshotButton\n"
               << "until DialogGUI/Toast/Text text=\"Screenshot saved\" 5\n"
               << "click-at 480 660\n"
               << "until Canvas/Tables active 5\n"
               << "screenshot " << tables.string() << "\n"
               << "click-at 525 670\n"
               << "until NotEnoughCoinsDialog active 5\n"
               << "expect-log \"Fee: 10000  Coins: 2500\"\n";
    }
    const WindowRun run = RunInWindow("--menu", folder, folder / "menu.txt", 120);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_GT(fs::file_size(menu), 0u);
    EXPECT_GT(fs::file_size(tables), 0u);
    // The menu's screenshot button saved the screen in the device's data folder.
    EXPECT_GT(fs::file_size(folder / "data" / "client" / "TestScreenshot.png"), 0u);
    fs::remove_all(folder);
}

} // namespace
} // namespace dc
