#pragma once

#include "app/dev/OfflineEntry.h"
#include "engine/core/World.h"

#include <memory>

namespace dc {

namespace server {
class ServerHost;
}

struct MenuEntryOptions {
    // Holds the client's preferences and records ("client") and the embedded services ("server").
    std::filesystem::path dataFolder;
    // Commands run against the menu (engine/testing's script language).
    std::optional<std::filesystem::path> script;
    std::uint64_t seed = 1;
    std::optional<OfflineEntryWindow> window;
    // Headless: the computer plays the local seat of every match started from the menu (the
    // window's own `autoplay` does the same for a window).
    bool autoplay = false;
};

// One device in the menu, until the login scene leads there: the embedded back-end and maker's
// server on loopback, a world (on the virtual clock unless it has a window) whose guest is
// logged into both, and "MenuScene" loaded.
class MenuDevice {
public:
    MenuDevice(const MenuEntryOptions& options, SceneArt& art);
    ~MenuDevice();
    MenuDevice(const MenuDevice&) = delete;
    MenuDevice& operator=(const MenuDevice&) = delete;

    // Starts the services, logs in and loads the menu; false with the reason printed to `out`.
    bool Start(std::ostream& out);
    World& world() { return *world_; }
    server::ServerHost& host() { return *host_; }

private:
    MenuEntryOptions options_;
    SceneArt& art_;
    std::unique_ptr<server::ServerHost> host_;
    std::unique_ptr<World> world_;
    std::unique_ptr<World::Scope> scope_;
    std::shared_ptr<void> window_; // closed before the world goes
};

// The development entry `dicecourt --menu`: a MenuDevice, then `options.script` run against it,
// or the person at the window plays. Returns the process exit code (with a script: 0 when it
// passed).
int RunMenuEntry(const MenuEntryOptions& options, SceneArt& art, std::ostream& out);

} // namespace dc
