#pragma once

#include "engine/core/World.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dc {

class RelayConnection;
class SceneArt;

// The services the devices use: the back-end (guest logins, player data, relay tokens) and the
// relay, as a dicecourt-server runs them.
struct OnlineEndpoints {
    std::string backendUrl; // "http://127.0.0.1:PORT"
    std::string relayHost = "127.0.0.1";
    int relayPort = 0;
    std::string relayAppId; // the relay application the back-end issues tokens for
};

struct OnlineDeviceOptions {
    ClockKind clock = ClockKind::Virtual;
    double frame = 1.0 / 30; // virtual clock: seconds per frame
    double timeScale = 20;   // scaled clock: clock seconds per real second
    std::uint64_t seed = 1;  // the device's local random source
    std::string name;        // of the world (log lines)
    // A PolicyPlayer plays the device's seat; without, nobody rolls for it.
    bool automaticPlayer = true;
};

// One client world of the harness and the load generator: the match scene (and an empty
// "MenuScene" to go back to), the image tables, PlayFabManager, the relay connection with the
// product's matchmaking, and the device's match record. The world is current only inside calls
// that say so; tick it with World::Scope.
class OnlineDevice {
public:
    OnlineDevice(const OnlineDeviceOptions& options, SceneArt& art, OnlineEndpoints services);
    ~OnlineDevice();
    OnlineDevice(const OnlineDevice&) = delete;
    OnlineDevice& operator=(const OnlineDevice&) = delete;

    // Logs a new guest in on the back-end, takes a relay token from it and connects; `done` gets
    // "" once connecting has begun (the lobby follows: inLobby()) or the reason it failed. The
    // answers come while the world is ticked.
    void LogIn(std::function<void(const std::string& error)> done);
    bool inLobby() const;

    World& world() { return *world_; }
    RelayConnection& connection() { return *connection_; }
    // The back-end id, once logged in; it is the relay nickname and the seat id.
    const std::string& id() const { return id_; }
    // The match record lines written on this device since the last Clear.
    std::vector<std::string> record;

    // A record without what each device holds for itself: its count of matches ("m"), the
    // "local" seat, the slots (slot 0 is always the local player), the computer seats' names
    // (drawn locally), its own timeouts and the desyncs it noticed.
    static std::vector<std::string> Comparable(const std::vector<std::string>& record);

private:
    OnlineEndpoints services_;
    std::unique_ptr<World> world_;
    RelayConnection* connection_ = nullptr;
    std::string id_;
};

} // namespace dc
