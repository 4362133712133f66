#include "tools/loadgen/online_services.h"

#include "server/common/Log.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"

#include <cstdlib>

namespace dc::loadgen {

namespace {

bool SplitHostPort(const std::string& text, std::string& host, int& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
    port = std::atoi(text.c_str() + colon + 1);
    return !host.empty() && port > 0 && port < 65536;
}

} // namespace

OnlineServices::OnlineServices(const std::string& backend, const std::string& relay, const std::string& appId,
                               int clients) {
    endpoints_.relayAppId = appId;
    if (!backend.empty() || !relay.empty()) {
        if (backend.empty() || !SplitHostPort(relay, endpoints_.relayHost, endpoints_.relayPort))
            error_ = "--backend wants http://HOST:PORT and --relay HOST:PORT";
        endpoints_.backendUrl = backend;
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
    // Every client comes from loopback, most of them at once at the start.
    options.relay.transport.unauthenticatedPerAddress = clients + 64;
    host_ = std::make_unique<server::ServerHost>(options);
    host_->Start();
    endpoints_.backendUrl = "http://127.0.0.1:" + std::to_string(host_->port("backend"));
    endpoints_.relayPort = host_->port("relay");
}

OnlineServices::~OnlineServices() = default;

} // namespace dc::loadgen
