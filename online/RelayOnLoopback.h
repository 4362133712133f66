#pragma once

// The relay for the online tests.
#include "online/LockstepMatch.h"
#include "server/relay/RelayServer.h"

#include <gtest/gtest.h>
#include <memory>

namespace dc {

// A relay on a port the OS chooses, without the per-client message limit: the virtual clocks
// play far faster than people do.
class RelayOnLoopback : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server::RelayServerOptions options;
        options.transport.maxMessagesPerSecond = 1e6;
        options.tokenKey = "lockstep-test-key";
        options.appId = "dicecourt-lockstep-test";
        relay = std::make_unique<server::RelayServer>();
        port = relay->Start(options);
        ASSERT_NE(port, 0);
    }
    static void TearDownTestSuite() { relay.reset(); }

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
    static RelayEndpoint Relay() {
        return {"127.0.0.1", port, "lockstep-test-key", "dicecourt-lockstep-test"};
    }

    static inline std::unique_ptr<server::RelayServer> relay;
    static inline int port = 0;
};

} // namespace dc
