#pragma once

// The relay for the online tests.
#include "server/relay/RelayServer.h"

#include <gtest/gtest.h>
#include <memory>

namespace dc {

// A relay on a port the OS chooses, without the per-client message limit: the virtual clocks
// play far faster than people do. Its relay tokens are issued with kTokenKey for kAppId.
class RelayOnLoopback : public ::testing::Test {
protected:
    static constexpr const char* kTokenKey = "lockstep-test-key";
    static constexpr const char* kAppId = "dicecourt-lockstep-test";

    static void SetUpTestSuite() {
        server::RelayServerOptions options;
        options.transport.maxMessagesPerSecond = 1e6;
        options.tokenKey = kTokenKey;
        options.appId = kAppId;
        relay = std::make_unique<server::RelayServer>();
        port = relay->Start(options);
        ASSERT_NE(port, 0);
    }
    static void TearDownTestSuite() { relay.reset(); }

    static inline std::unique_ptr<server::RelayServer> relay;
    static inline int port = 0;
};

} // namespace dc
