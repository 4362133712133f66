#pragma once

#include "server/backend/BackendOptions.h"
#include "server/chat/ChatServer.h"
#include "server/relay/RelayServer.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace dc::server {

struct ServerHostOptions {
    // Holds the SQLite file, the generated secrets and ports.json.
    std::filesystem::path dataDir = "dicecourt-data";
    // Empty: SQLite in dataDir. Else "postgresql://..." (see OpenDatabase).
    std::string databaseUrl;
    // "redis://HOST:PORT" or "unix:///PATH": the Redis the cluster's nodes share (docs/deployment.md);
    // empty: a single process with in-memory directories.
    std::string redisUrl;
    // Starts every key and channel of this deployment in that Redis.
    std::string redisPrefix = "dicecourt";
    // The address every service listens on.
    std::string host = "127.0.0.1";
    // The host clients are told to reach the services at; empty: the one they reached the
    // back-end at.
    std::string publicHost;
    // Port per service name; a missing entry or 0 lets the OS choose.
    std::map<std::string, int> ports;
    // The services to run ("backend", "relay", "chat", "maker", "social"); empty = all.
    std::set<std::string> only;
    // Empty secrets come from the environment (DC_RELAY_TOKEN_KEY, DC_MAKER_APP_SECRET), else from
    // files generated in dataDir/secrets on first start.
    std::string relayTokenKey;
    std::string makerAppSecret;
    // The maker's application key; empty: DC_MAKER_APP_KEY, else generated like the secrets.
    std::string makerAppKey;
    // Signs the social network's access tokens; empty: DC_SOCIAL_TOKEN_KEY, else generated.
    std::string socialTokenKey;
    // Where devices fetch the maker's promotion files; empty: this host's maker port.
    std::string makerFilesUrl;
    BackendOptions backend;
    // Threads of each HTTP front (back-end, maker, social); 0: each service's own default.
    int httpThreads = 0;
    // Hosts, loops and per-peer limits of the relay and the chat; their address and port come
    // from `host` and `ports`, their keys from the secrets.
    RelayServerOptions relay;
    ChatServerOptions chat;
};

// Reads a TOML configuration file into `options` (see docs/operations.md); keys it lacks keep
// their values. Throws std::runtime_error naming the file and the fault.
void LoadServerConfig(const std::filesystem::path& file, ServerHostOptions& options);

// The ports dicecourt-server listens on when it is started on its own and nothing else is
// configured (docs/operations.md); the embedded services and the tests use port 0.
const std::map<std::string, int>& DefaultServicePorts();

// The services one process of a cluster runs: "backend", "maker", "relay" or "chat" that service
// alone, "all" every service (the empty set). Throws std::runtime_error on another role.
std::set<std::string> RoleServices(const std::string& role);

// Accepts "redis://HOST:PORT" and "unix:///PATH"; throws std::runtime_error naming the fault.
void CheckRedisUrl(const std::string& url);

// Parses "backend,relay" into a set of service names; throws std::runtime_error on an unknown name.
std::set<std::string> ParseServiceList(const std::string& list);

} // namespace dc::server
