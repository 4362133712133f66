#pragma once

#include "account/ClientServices.h"
#include "engine/core/World.h"

namespace dc {

class SceneArt;

// One client device: a world, current on this thread while the device lives, that knows where
// its services are, has the three scenes registered and loads "LoginSplash" in its first frame.
// The client entry runs one; tests run one device after another against the same services.
class ClientDevice {
public:
    ClientDevice(const ClientServices& services, WorldOptions options, SceneArt& art);
    // Waits, bounded, for the back-end writes still in flight: a player who quits right after
    // a match keeps the prize that was on its way.
    ~ClientDevice();
    ClientDevice(const ClientDevice&) = delete;
    ClientDevice& operator=(const ClientDevice&) = delete;

    World& world() { return world_; }

private:
    World world_;
    World::Scope scope_;
};

} // namespace dc
