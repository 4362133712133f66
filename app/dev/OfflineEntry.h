#pragma once

#include "match/MyGameMode.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>

namespace dc {

class SceneArt;
class World;

// The windowed client's part of the entry (app/window): the world then runs on the real clock.
struct OfflineEntryWindow {
    // Shows the world in a window before the guest logs in; the handle keeps the window open
    // (empty: no window, the reason is printed).
    std::function<std::shared_ptr<void>(World&, std::ostream&)> open;
    // Runs frames while a person plays the local seat, until the window closes; the exit code.
    std::function<int(World&)> play;
};

struct OfflineEntryOptions {
    MyGameMode mode = MyGameMode::Classic;
    int seats = 2;
    int stake = 500;
    // Holds the client's preferences and records ("client") and the embedded services ("server").
    std::filesystem::path dataFolder;
    // Commands run against the match (engine/testing's script language); without one the local
    // seat plays itself until the finish window shows.
    std::optional<std::filesystem::path> script;
    std::uint64_t seed = 1;
    // Every log line on standard error, not only warnings and errors (the log file has them all).
    bool verbose = false;
    std::optional<OfflineEntryWindow> window;
    // Virtual seconds after which a match without a finish window counts as failed.
    float timeLimit = 4 * 3600;
};

// The development entry: starts the embedded services on loopback, logs a guest in, starts an
// offline match headless on the virtual clock and runs it. Prints the finishing order to `out`.
// Returns the process exit code (0 when the finish window was reached, or the script passed).
int RunOfflineEntry(const OfflineEntryOptions& options, SceneArt& art, std::ostream& out);

} // namespace dc
