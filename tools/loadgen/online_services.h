#pragma once

#include "harness/OnlineDevice.h"

#include <memory>
#include <string>

namespace dc::server {
class ServerHost;
class TempDir;
} // namespace dc::server

namespace dc::loadgen {

// The back-end and the relay the client worlds of a load run use: those of a running
// dicecourt-server (`backend` "http://HOST:PORT" and `relay` "HOST:PORT"), or, with both empty,
// ones started in this process without login limits or per-client message limits, with room for
// `clients` connections from this address.
class OnlineServices {
public:
    OnlineServices(const std::string& backend, const std::string& relay, const std::string& appId,
                   int clients);
    ~OnlineServices();

    const OnlineEndpoints& endpoints() const { return endpoints_; }
    // Why the services cannot be used; empty when they can.
    const std::string& error() const { return error_; }

private:
    OnlineEndpoints endpoints_;
    std::string error_;
    std::unique_ptr<server::TempDir> dataDir_;
    std::unique_ptr<server::ServerHost> host_;
};

} // namespace dc::loadgen
