// The menu in a real window (under Xvfb when it is installed, SDL's offscreen driver otherwise),
// reached through the development entry: taps at screen positions go through hit testing to the
// menu's buttons and windows.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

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
    std::ostringstream command;
    command << "SDL_AUDIODRIVER=dummy timeout 120 ";
    if (std::system("command -v xvfb-run >/dev/null 2>&1") == 0)
        command << "xvfb-run -a -s '-screen 0 1280x1400x24' ";
    else
        command << "SDL_VIDEODRIVER=offscreen ";
    command << DICECOURT_BINARY << " --menu --data " << (folder / "data").string() << " --script "
            << (folder / "menu.txt").string() << " > " << (folder / "out.txt").string() << " 2>&1";
    const int status = std::system(command.str().c_str());
    std::ifstream outFile(folder / "out.txt");
    const std::string output((std::istreambuf_iterator<char>(outFile)), std::istreambuf_iterator<char>());
    ASSERT_EQ(status, 0) << output;
    EXPECT_GT(fs::file_size(menu), 0u);
    EXPECT_GT(fs::file_size(tables), 0u);
    // The menu's screenshot button saved the screen in the device's data folder.
    EXPECT_GT(fs::file_size(folder / "data" / "client" / "TestScreenshot.png"), 0u);
    fs::remove_all(folder);
}

} // namespace
} // namespace dc
