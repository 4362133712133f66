#pragma once

// A headless device for the sdk tests: a world on the virtual clock that is current while
// the fixture lives, and a bounded loop that ticks it while real work (HTTP) completes.

#include "engine/core/World.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace dc {

class SdkTestWorld {
public:
    explicit SdkTestWorld(WorldOptions options = DefaultOptions())
        : world(std::make_unique<World>(std::move(options))), scope(*world) {}

    static WorldOptions DefaultOptions() {
        WorldOptions options;
        options.logToConsole = false;
        return options;
    }

    // Ticks until `done` holds or five real seconds passed; returns `done()`.
    bool TickUntil(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            world->tick();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }
    void Ticks(int frames) {
        for (int i = 0; i < frames; ++i)
            world->tick();
    }
    bool LogContains(std::string_view text) const { return world->log().Contains(text); }

    std::unique_ptr<World> world;
    World::Scope scope;
};

} // namespace dc
