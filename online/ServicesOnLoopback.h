#pragma once

// For the tests: the back-end and the relay of one ServerHost on loopback, for a whole suite.
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace dc {

// Without the relay's per-client message limit: the virtual clocks play far faster than people do.
class ServicesOnLoopback : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        storage = std::make_unique<server::TestStorage>("sqlite");
        server::ServerHostOptions options;
        options.dataDir = storage->dir.path();
        options.only = {"backend", "relay"};
        options.relay.transport.maxMessagesPerSecond = 1e6;
        host = std::make_unique<server::ServerHost>(options);
        host->Start();
    }
    static void TearDownTestSuite() {
        host.reset();
        storage.reset();
    }

    static std::string BackendUrl() { return "http://127.0.0.1:" + std::to_string(host->port("backend")); }

    static inline std::unique_ptr<server::TestStorage> storage;
    static inline std::unique_ptr<server::ServerHost> host;
};

} // namespace dc
