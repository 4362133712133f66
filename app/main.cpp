#include "app/dev/MenuEntry.h"
#include "app/dev/OfflineEntry.h"
#include "app/scenes/SceneArt.h"
#include "app/window/PaintedArt.h"
#include "app/window/WindowedEntry.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

namespace {

// Where a desktop program keeps its data: $XDG_DATA_HOME/dicecourt, else ~/.local/share/dicecourt;
// the working folder only when neither is known.
std::filesystem::path DefaultDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "dicecourt";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "dicecourt";
    return std::filesystem::current_path() / "dicecourt-data";
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Dice Court: an online Ludo game"};
    bool headless = false;
    std::string offlineMode;
    int seats = 2;
    int stake = 500;
    std::string script;
    std::string dataFolder = DefaultDataFolder().string();
    std::uint64_t seed = 1;
    app.add_flag("--headless", headless, "run without a window");
    const std::map<std::string, dc::MyGameMode> modes = {{"Classic", dc::MyGameMode::Classic},
                                                         {"Master", dc::MyGameMode::Master},
                                                         {"Quick", dc::MyGameMode::Quick}};
    auto* offline = app.add_option("--offline", offlineMode, "start an offline match against the computer")
                        ->check(CLI::IsMember({"Classic", "Master", "Quick"}));
    app.add_option("--seats", seats, "seats of the offline match")
        ->check(CLI::IsMember({2, 4}))
        ->needs(offline);
    app.add_option("--stake", stake, "the stake of the offline match")
        ->check(CLI::Range(0, 100000000))
        ->needs(offline);
    app.add_option("--script", script, "commands to run against the client")->check(CLI::ExistingFile);
    app.add_option("--data", dataFolder, "the data folder of the client and the embedded services");
    app.add_option("--seed", seed, "seed of the device's local random source");
    bool menu = false;
    app.add_flag("--menu", menu,
                 "start in the menu (the development entry until the login scene leads there)")
        ->excludes(offline);
    bool autoplay = false;
    app.add_flag("--autoplay", autoplay, "the computer plays the local seat too");
    float timeScale = 1;
    app.add_option("--time-scale", timeScale, "in the window, game time runs this many times faster")
        ->check(CLI::Range(0.1f, 50.0f));
    CLI11_PARSE(app, argc, argv);

    dc::BlankArt blank;
    dc::PaintedArt painted;
    dc::SceneArt& art = headless ? static_cast<dc::SceneArt&>(blank) : painted;
    if (menu) {
        dc::MenuEntryOptions options;
        options.dataFolder = dataFolder;
        if (!script.empty()) options.script = script;
        options.seed = seed;
        options.autoplay = autoplay;
        if (!headless) options.window = dc::MakeOfflineWindow(autoplay, timeScale);
        try {
            return dc::RunMenuEntry(options, art, std::cout);
        } catch (const std::exception& error) {
            std::cerr << "dicecourt: " << error.what() << "\n";
            return 1;
        }
    }
    if (!headless && offlineMode.empty()) { // `make run`: until the menu exists, a four-seat Classic match
        offlineMode = "Classic";
        seats = 4;
    }
    if (offlineMode.empty()) {
        std::cerr << "dicecourt: --headless needs --offline MODE until the menu exists\n";
        return 2;
    }
    dc::OfflineEntryOptions options;
    options.mode = modes.at(offlineMode);
    options.seats = seats;
    options.stake = stake;
    options.dataFolder = dataFolder;
    if (!script.empty()) options.script = script;
    options.seed = seed;
    if (!headless) options.window = dc::MakeOfflineWindow(autoplay, timeScale);
    try {
        return dc::RunOfflineEntry(options, art, std::cout);
    } catch (const std::exception& error) {
        std::cerr << "dicecourt: " << error.what() << "\n";
        return 1;
    }
}
