/*
 * Settles which back-end and relay nodes the client worlds talk to. The constructor either takes
 * the addresses of running services or starts its own in this process; both ways fill the same
 * node list, from which endpoints() picks by client number. Unusable arguments leave a text in
 * error_ rather than throwing, so error() has to be read before the endpoints are used.
 */
#include "tools/loadgen/online_services.h"

#include "server/common/Log.h"
#include "server/common/Random.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"
#include "tools/loadgen/relay_stats.h"

#include <algorithm>
#include <cstdlib>

namespace dc::loadgen {

OnlineServices::OnlineServices(const std::string& backend, const std::string& relay, const std::string& appId,
                               int clients, const InProcessRelays& relays) {
    endpoints_.relayAppId = appId;
    if (!backend.empty() || !relay.empty()) {
        // The last piece has no comma, so min() turns npos into the length and the next start lies
        // past the end: "a:1,b:2" has starts 0 and 4, then 8 ends the loop.
        for (size_t start = 0; start <= relay.size();) {
            size_t comma = std::min(relay.find(',', start), relay.size());
            std::pair<std::string, int> node;
            if (!SplitHostPort(relay.substr(start, comma - start), node.first, node.second)) break;
            relays_.push_back(node);
            start = comma + 1;
        }
        if (backend.empty() || relays_.empty())
            error_ = "--backend wants http://HOST:PORT and --relay HOST:PORT[,HOST:PORT...]";
        endpoints_.backendUrl = backend;
        return;
    }
    if (relays.relayNodes > 1 && relays.redisUrl.empty()) {
        error_ = "several relay nodes share their lobby through Redis: give --redis";
        return;
    }
    server::SetLogLevel("warn");
    dataDir_ = std::make_unique<server::TempDir>();
    server::ServerHostOptions options;
    options.dataDir = dataDir_->path();
    options.only = {"backend", "relay"};
    options.backend.relayAppId = appId;
    options.backend.loginsPerAddressPerMinute = 0;
    options.backend.loginsPerAccountPerMinute = 0;
    options.backend.connectionsPerAddress = clients + 64;
    options.relay.transport.maxMessagesPerSecond = 1e6;
    options.redisUrl = relays.redisUrl;
    // A random prefix per run keeps runs on one Redis out of each other's lobby; all nodes of this
    // run get the same one.
    options.redisPrefix = "loadgen:" + server::RandomHex(4);
    // Every client comes from loopback, most of them at once at the start.
    options.relay.transport.unauthenticatedPerAddress = clients + 64;
    host_ = std::make_unique<server::ServerHost>(options);
    host_->Start();
    endpoints_.backendUrl = "http://127.0.0.1:" + std::to_string(host_->port("backend"));
    relays_.push_back({"127.0.0.1", host_->port("relay")});
    // The host already runs node 0, so relayNodes = 3 starts two more here.
    for (int node = 1; node < relays.relayNodes; ++node) {
        server::RelayServerOptions relay = options.relay;
        // Needs the started host: every node must check tokens with the key its back-end signs
        // them with.
        relay.tokenKey = host_->relayTokenKey();
        relay.appId = appId;
        relay.redisUrl = options.redisUrl;
        relay.redisPrefix = options.redisPrefix;
        moreRelays_.push_back(std::make_unique<server::RelayServer>());
        relays_.push_back({"127.0.0.1", moreRelays_.back()->Start(relay)});
    }
}

OnlineEndpoints OnlineServices::endpoints(int client) const {
    OnlineEndpoints endpoints = endpoints_;
    // Without nodes the modulo below would divide by zero. With 3 nodes, client 7 gets node 1.
    if (relays_.empty()) return endpoints;
    const auto& [host, port] = relays_[size_t(client) % relays_.size()];
    endpoints.relayHost = host;
    endpoints.relayPort = port;
    return endpoints;
}

// Defined here, where the types the header only declares are complete. Members go in reverse
// order: the extra relays, then the host, then its data folder.
OnlineServices::~OnlineServices() = default;

} // namespace dc::loadgen
