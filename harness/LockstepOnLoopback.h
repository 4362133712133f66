#pragma once

// The lockstep tests' matches against the back-end and the relay on loopback.
#include "harness/LockstepMatch.h"
#include "online/ServicesOnLoopback.h"

namespace dc {

class LockstepOnLoopback : public ServicesOnLoopback {
protected:
    static LockstepOptions Options(int seats, int humans, MyGameMode mode, std::uint64_t seed) {
        LockstepOptions options;
        options.seats = seats;
        options.humans = humans;
        options.mode = mode;
        options.seed = seed;
        options.maxEventsPerSecond = 0;
        // A match takes minutes of clock time; a device waiting for an event that never comes
        // fails the test within seconds instead of hanging it.
        options.matchTimeLimit = 3600;
        return options;
    }
    static OnlineEndpoints Services() {
        OnlineEndpoints services;
        services.backendUrl = BackendUrl();
        services.relayPort = host->port("relay");
        services.relayAppId = host->options().backend.relayAppId;
        return services;
    }
};

} // namespace dc
