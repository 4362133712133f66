/*
 * Turns the command line into the options of one of three runs: the development menu, an offline
 * match or the ordinary client. Settings are layered in order: defaults, then the configuration
 * file, then whatever the command line gave. The art is chosen next, and the chosen run's result
 * becomes the exit code. Exceptions from a run end in a message and code 1, configuration errors
 * in code 2.
 */
#include "account/DeploymentSettings.h"
#include "app/client/ClientConfig.h"
#include "app/client/ClientEntry.h"
#include "app/dev/MenuEntry.h"
#include "app/dev/OfflineEntry.h"
#include "app/scenes/SceneArt.h"
#include "app/window/PaintedArt.h"
#include "app/window/WindowedEntry.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>

namespace {

// Initialised before main begins, so the start time handed to the client includes option parsing
// and configuration.
const auto kProcessStart = std::chrono::steady_clock::now();

// Where a desktop program keeps its data: $XDG_DATA_HOME/dicecourt, else ~/.local/share/dicecourt;
// the working folder only when neither is known.
std::filesystem::path DefaultDataFolder() {
    // An empty variable counts as unset, here and for HOME; otherwise the data would land in a
    // path relative to the working folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "dicecourt";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "dicecourt";
    return std::filesystem::current_path() / "dicecourt-data";
}

// Every run deals differently unless a seed is given to reproduce one.
std::uint64_t EntropySeed() {
    // The device yields 32 bits per call, so two draws fill the upper and lower halves of the
    // seed.
    std::random_device device;
    return (std::uint64_t(device()) << 32) | device();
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
    std::uint64_t seed = 0;
    std::string configFile;
    dc::ClientOptions client;
    app.add_flag("--headless", headless, "run without a window");
    const std::map<std::string, dc::MyGameMode> modes = {{"Classic", dc::MyGameMode::Classic},
                                                         {"Master", dc::MyGameMode::Master},
                                                         {"Quick", dc::MyGameMode::Quick}};
    // Kept as a pointer because the options below refer to it: --seats and --stake require it,
    // while --server and --menu exclude it.
    auto* offline =
        app.add_option("--offline", offlineMode, "development: start an offline match against the computer")
            ->check(CLI::IsMember({"Classic", "Master", "Quick"}));
    // Giving this without --offline is a parse error; leaving it out keeps the default of 2.
    app.add_option("--seats", seats, "seats of the offline match")
        ->check(CLI::IsMember({2, 4}))
        ->needs(offline);
    app.add_option("--stake", stake, "the stake of the offline match")
        ->check(CLI::Range(0, 100000000))
        ->needs(offline);
    app.add_option("--script", script, "commands to run against the client")->check(CLI::ExistingFile);
    app.add_option("--data", dataFolder, "the data folder of the client and the embedded services");
    // Kept to find out after parsing whether a seed was given at all.
    auto* seedOption =
        app.add_option("--seed", seed, "seed of the device's local random source (to reproduce a run)");
    app.add_option("--config", configFile, "configuration file ([client] and [deployment] sections)")
        ->check(CLI::ExistingFile);
    app.add_option("--server", client.serverUrl,
                   "the back-end of a running dicecourt-server (http://host:port)")
        ->excludes(offline);
    app.add_option("--referrer", client.installReferrer, "the install referrer the app store reports");
    app.add_flag("--verbose", client.verbose, "every log line on standard error");
    bool menu = false;
    app.add_flag("--menu", menu, "development: start in the menu, logged in as a guest")->excludes(offline);
    bool autoplay = false;
    app.add_flag("--autoplay", autoplay, "the computer plays the local seat of every match too");
    float timeScale = 1;
    app.add_option("--time-scale", timeScale,
                   "game time runs this many times faster (headless: inside matches, with --autoplay)")
        ->check(CLI::Range(0.1f, 50.0f));
    // The macro returns from main itself on a parse error or a help request, so the code below
    // sees only accepted options.
    CLI11_PARSE(app, argc, argv);

    if (!configFile.empty()) {
        // Copies what the command line gave before the file is applied to the same `client`; both
        // are put back below when not empty.
        const std::string server = client.serverUrl, referrer = client.installReferrer;
        std::optional<std::string> error = dc::ApplyDeploymentSettings(configFile);
        // Runs only if the deployment settings were accepted, so the first error is the one
        // printed.
        if (!error) error = dc::ApplyClientConfig(configFile, client);
        if (error) {
            std::cerr << "dicecourt: " << *error << "\n";
            return 2;
        }
        // The command line wins over the file.
        if (!server.empty()) client.serverUrl = server;
        if (!referrer.empty()) client.installReferrer = referrer;
    }
    // Tests whether the option was present and not its value, so that --seed 0 is a reproducible
    // seed like any other.
    if (!seedOption->count()) seed = EntropySeed();

    dc::BlankArt blank;
    dc::PaintedArt painted;
    // The cast gives both branches the common base type; without it the conditional has two
    // unrelated classes to choose between. Both objects live outside the try block, so the
    // reference holds for the whole run.
    dc::SceneArt& art = headless ? static_cast<dc::SceneArt&>(blank) : painted;
    try {
        // The menu is tested first, but it cannot hide an offline match, because the parser
        // refuses the two together.
        if (menu) {
            dc::MenuEntryOptions options;
            options.dataFolder = dataFolder;
            if (!script.empty()) options.script = script;
            options.seed = seed;
            options.autoplay = autoplay;
            // Without this the optional stays empty, which is how the entry recognises a headless
            // run.
            if (!headless) options.window = dc::MakeOfflineWindow(autoplay, timeScale);
            return dc::RunMenuEntry(options, art, std::cout);
        }
        if (!offlineMode.empty()) {
            dc::OfflineEntryOptions options;
            // The lookup cannot miss: the parser accepted only the three names that are keys of
            // this map.
            options.mode = modes.at(offlineMode);
            options.seats = seats;
            options.stake = stake;
            options.dataFolder = dataFolder;
            if (!script.empty()) options.script = script;
            options.seed = seed;
            options.verbose = client.verbose;
            if (!headless) options.window = dc::MakeOfflineWindow(autoplay, timeScale);
            return dc::RunOfflineEntry(options, art, std::cout);
        }
        // Neither development run was asked for, so the ordinary client gets the shared settings.
        client.dataFolder = dataFolder;
        client.seed = seed;
        client.startedAt = kProcessStart;
        if (!script.empty()) client.script = script;
        client.autoplay = autoplay;
        client.matchTimeScale = timeScale;
        if (!headless) client.window = dc::MakeOfflineWindow(autoplay, timeScale);
        return dc::RunClient(client, art, std::cout);
    } catch (const std::exception& error) {
        std::cerr << "dicecourt: " << error.what() << "\n";
        return 1;
    }
}
