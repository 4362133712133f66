#pragma once

#include "harness/OnlineDevice.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dc::server {
class RelayServer;
class ServerHost;
class TempDir;
} // namespace dc::server

namespace dc::loadgen {

// Where the in-process services keep their lobby: in memory, or as `relayNodes` relay nodes of
// one cluster on the Redis at `redisUrl`.
struct InProcessRelays {
    std::string redisUrl;
    int relayNodes = 1;
};

// The back-end and the relay the client worlds of a load run use: those of a running
// dicecourt-server (`backend` "http://HOST:PORT" and `relay` "HOST:PORT", or several relay nodes
// of one cluster separated by commas), or, with both empty, ones started in this process without
// login limits or per-client message limits, with room for `clients` connections from this
// address.
class OnlineServices {
public:
    OnlineServices(const std::string& backend, const std::string& relay, const std::string& appId,
                   int clients, const InProcessRelays& relays = {});
    ~OnlineServices();

    // Client i starts on relay node i mod N.
    OnlineEndpoints endpoints(int client) const;
    // Why the services cannot be used; empty when they can.
    const std::string& error() const { return error_; }

private:
    OnlineEndpoints endpoints_;
    std::vector<std::pair<std::string, int>> relays_; // host and port of each node
    std::string error_;
    std::unique_ptr<server::TempDir> dataDir_;
    std::unique_ptr<server::ServerHost> host_;
    std::vector<std::unique_ptr<server::RelayServer>> moreRelays_;
};

} // namespace dc::loadgen
