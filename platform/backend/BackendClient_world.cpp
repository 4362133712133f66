#include "engine/core/World.h"
#include "platform/backend/BackendClient.h"

namespace dc {

namespace {

// A world's client, pumped at the start of every frame while calls are pending and left alone
// while it is idle.
struct WorldBackend {
    BackendClient client;
    World* world = World::current();
    bool pumping = false;

    WorldBackend() {
        client.SetOnCallQueued([this] { StartPumping(); });
    }

    void StartPumping() {
        if (pumping) return;
        pumping = true;
        world->post([this] { PumpFrame(); });
    }

    void PumpFrame() {
        client.Pump();
        if (client.pending() > 0)
            world->post([this] { PumpFrame(); });
        else
            pumping = false;
    }
};

} // namespace

BackendClient& BackendClient::Current() {
    return World::current()->singleton<WorldBackend>().client;
}

} // namespace dc
