#pragma once

#include "server/common/Database.h"
#include "server/host/ServerHostOptions.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dc::server {

class SocialTokenChecker;

// The services of dicecourt-server in one process, each on its own port. dicecourt-server, the
// client's embedded default, the tests and the tools start it in-process.
class ServerHost {
public:
    explicit ServerHost(ServerHostOptions options);
    ~ServerHost();
    ServerHost(const ServerHost&) = delete;
    ServerHost& operator=(const ServerHost&) = delete;

    // Opens the storage, starts the chosen services, logs their ports and writes DATA/ports.json.
    // Throws when storage or a port cannot be had; what was started is stopped again.
    void Start();
    // Stops the services in the reverse order of their start. Safe to call twice.
    void Stop();

    bool runs(const std::string& service) const;
    // The bound port of a running service; 0 when it does not run.
    int port(const std::string& service) const;
    const ServerHostOptions& options() const { return settings; }
    const std::string& relayTokenKey() const { return relayKey; }
    const std::string& makerAppSecret() const { return makerSecret; }
    const std::string& makerAppKey() const { return makerKey; }

private:
    void StartServices();
    int ConfiguredPort(const std::string& service) const;
    template <class Options>
    Options InCluster(Options options) const;
    template <class Server, class Options>
    void StartTokenService(const std::string& name, Options options);
    void WritePortsFile() const;
    ServiceAddresses ServiceDirectory() const;

    ServerHostOptions settings;
    std::string relayKey;
    std::string makerSecret;
    std::string makerKey;
    std::string socialKey;
    std::unique_ptr<Database> database;
    std::unique_ptr<SocialTokenChecker> socialTokens;
    std::map<std::string, int> boundPorts;
    // Each service stops in its destructor; they are destroyed last-started first.
    std::vector<std::shared_ptr<void>> services;
};

} // namespace dc::server
