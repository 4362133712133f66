#pragma once

#include "app/dev/OfflineEntry.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace dc {

class SceneArt;

struct ClientOptions {
    // Holds the client's preferences, credentials and logs ("client") and the embedded services
    // ("server").
    std::filesystem::path dataFolder;
    std::uint64_t seed = 0;
    // Commands run against the client (engine/testing's script language).
    std::optional<std::filesystem::path> script;
    // The back-end of a running dicecourt-server ("http://host:port"); empty: the services run
    // in this process on loopback.
    std::string serverUrl;
    // The install-referrer stand-in's text.
    std::string installReferrer;
    // Every log line on standard error, not only warnings and errors.
    bool verbose = false;
    std::optional<OfflineEntryWindow> window;
    // Headless: the computer plays the local seat of every match, and game time inside a match
    // runs `matchTimeScale` times faster (the window's own options do this for a window).
    bool autoplay = false;
    float matchTimeScale = 1;
    // Without a window or a script: real seconds to reach "MenuScene" before giving up.
    double timeLimit = 60;
    // When the process started: the arrival line reports the time from there.
    std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
};

// The game client: the embedded services (unless a server is given), then "LoginSplash" with
// its start-up routine, guest login, relay and chat, and "MenuScene" once the relay client is in
// its lobby, printing "MenuScene after N ms" (from the process start) at the first arrival. In a
// window it runs until the window closes; headless with a script it runs the script; headless
// without one it ends at the arrival. Returns the process exit code.
int RunClient(const ClientOptions& options, SceneArt& art, std::ostream& out);

} // namespace dc
