/*
 * Turns a TOML file, a role name or a comma-separated list into the settings a ServerHost starts
 * with. LoadServerConfig parses the whole file first, then walks its tables and writes into the
 * caller's options; an absent key leaves its target alone, so defaults and earlier settings
 * survive. Faults end as std::runtime_error, with the file name in front when they come from a
 * file. Values are assigned as they are read, so after a throw the options may be half changed and
 * should be dropped.
 */
#include "server/host/ServerHostOptions.h"

#include <sstream>
#include <stdexcept>
#include <toml++/toml.h>

namespace dc::server {
namespace {

// The names accepted in `only`, [ports] and ParseServiceList. A new service also needs an entry in
// DefaultServicePorts, where main looks names up with at(), which throws on a missing one.
const std::set<std::string> serviceNames = {"backend", "relay", "chat", "maker", "social"};

template <class T>
void Read(const toml::table& table, const char* key, T& target) {
    const toml::node* node = table.get(key);
    if (!node) return;
    // Yields nothing when the node cannot become a T or the number does not fit, so threads =
    // "many" is a fault and does not silently keep the default.
    std::optional<T> value = node->value<T>();
    if (!value) throw std::runtime_error(std::string("wrong type or range for ") + key);
    target = *value;
}

// The [relay] and [chat] keys that tune their ENet transport.
void ReadTransport(const toml::table& section, EnetServiceOptions& transport) {
    Read(section, "hosts", transport.hosts);
    Read(section, "loops", transport.loops);
    Read(section, "peer_timeout_ms", transport.peerTimeoutMs);
    Read(section, "max_messages_per_second", transport.maxMessagesPerSecond);
    Read(section, "message_burst", transport.messageBurst);
    Read(section, "max_message_bytes", transport.maxMessageBytes);
    Read(section, "authentication_timeout_ms", transport.authenticationTimeoutMs);
    Read(section, "unauthenticated_per_address", transport.unauthenticatedPerAddress);
    Read(section, "min_cycle_us", transport.minCycleUs);
    // Checked after the keys are read, so values that were already in `transport` must pass too.
    // Zero is fine for loops and min_cycle_us, but hosts = 0 throws.
    if (transport.hosts < 1 || transport.loops < 0 || transport.maxMessagesPerSecond <= 0 ||
        transport.minCycleUs < 0)
        throw std::runtime_error("hosts must be at least 1, loops at least 0, max_messages_per_second above "
                                 "0, min_cycle_us at least 0");
}

// A cluster node's heartbeat; five missed ones and the others count it dead.
std::chrono::milliseconds ReadHeartbeat(const toml::table& section, std::chrono::milliseconds heartbeat) {
    // The count goes through a plain integer, which TOML can supply. Without the key the old
    // heartbeat comes back unchanged, provided it meets the same lower bound.
    int64_t milliseconds = heartbeat.count();
    Read(section, "heartbeat_ms", milliseconds);
    if (milliseconds < 10) throw std::runtime_error("heartbeat_ms must be at least 10");
    return std::chrono::milliseconds(milliseconds);
}

} // namespace

const std::map<std::string, int>& DefaultServicePorts() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::map<std::string, int> ports = {
        {"backend", 7350}, {"relay", 7351}, {"chat", 7352}, {"maker", 7353}, {"social", 7354}};
    return ports;
}

std::set<std::string> RoleServices(const std::string& role) {
    if (role == "all") return {};
    // "social" is a service but not a role, so it throws below; a process for it alone is chosen
    // through `only`.
    if (role == "backend" || role == "maker" || role == "relay" || role == "chat") return {role};
    throw std::runtime_error("unknown role \"" + role + "\" (backend, maker, relay, chat or all)");
}

void CheckRedisUrl(const std::string& url) {
    bool tcp = url.starts_with("redis://") && url.size() > 8;
    bool socket = url.starts_with("unix:///");
    if (!tcp && !socket) throw std::runtime_error("redis URL must be redis://HOST:PORT or unix:///PATH");
}

std::set<std::string> ParseServiceList(const std::string& list) {
    std::set<std::string> services;
    std::istringstream in(list);
    std::string name;
    while (std::getline(in, name, ',')) {
        // Empty pieces are skipped, so "relay,,chat," gives relay and chat. Names are not trimmed:
        // "relay, chat" throws over " chat".
        if (name.empty()) continue;
        if (!serviceNames.contains(name)) throw std::runtime_error("unknown service \"" + name + "\"");
        services.insert(name);
    }
    return services;
}

void LoadServerConfig(const std::filesystem::path& file, ServerHostOptions& options) {
    toml::table config;
    try {
        config = toml::parse_file(file.string());
    } catch (const toml::parse_error& e) {
        throw std::runtime_error(file.string() + ": " + std::string(e.description()));
    }
    // The checks below throw without knowing the file; the catch at the end adds its name once.
    try {
        const toml::table& root = config;
        // Goes through a string because dataDir is a path; an empty value counts as not set.
        std::string data;
        Read(root, "data", data);
        if (!data.empty()) options.dataDir = data;
        Read(root, "database", options.databaseUrl);
        Read(root, "redis", options.redisUrl);
        if (!options.redisUrl.empty()) CheckRedisUrl(options.redisUrl);
        Read(root, "redis_prefix", options.redisPrefix);
        Read(root, "host", options.host);
        Read(root, "public_host", options.publicHost);
        std::string role;
        Read(root, "role", role);
        if (!role.empty()) options.only = RoleServices(role);
        // Handled after `role`, so the list wins when a file has both. An empty list leaves the
        // set empty, which runs every service.
        if (const toml::array* only = root["only"].as_array()) {
            options.only.clear();
            for (const toml::node& entry : *only) {
                std::optional<std::string> name = entry.value<std::string>();
                if (!name || !serviceNames.contains(*name))
                    throw std::runtime_error("unknown service in only");
                options.only.insert(*name);
            }
        }
        if (const toml::table* ports = root["ports"].as_table())
            for (const auto& [name, port] : *ports) {
                std::optional<int64_t> number = port.value<int64_t>();
                // The range is tested before the narrowing to int: 70000 throws, 0 passes. Entries
                // merge by name, so services the table leaves out keep their ports.
                if (!serviceNames.contains(std::string(name.str())) || !number || *number < 0 ||
                    *number > 65535)
                    throw std::runtime_error("bad port for " + std::string(name.str()));
                options.ports[std::string(name.str())] = int(*number);
            }
        if (const toml::table* secrets = root["secrets"].as_table()) {
            Read(*secrets, "relay_token_key", options.relayTokenKey);
            Read(*secrets, "maker_app_secret", options.makerAppSecret);
            Read(*secrets, "social_token_key", options.socialTokenKey);
        }
        // app_secret here overrides maker_app_secret from [secrets], since both fill the same
        // option and this one is read later.
        if (const toml::table* section = root["maker"].as_table()) {
            Read(*section, "app_key", options.makerAppKey);
            Read(*section, "app_secret", options.makerAppSecret);
            Read(*section, "files_url", options.makerFilesUrl);
        }
        if (const toml::table* section = root["smtp"].as_table()) {
            SmtpSettings& smtp = options.backend.smtp;
            Read(*section, "url", smtp.url);
            Read(*section, "from", smtp.from);
            Read(*section, "user", smtp.user);
            Read(*section, "password", smtp.password);
        }
        if (const toml::table* section = root["relay"].as_table()) {
            ReadTransport(*section, options.relay.transport);
            Read(*section, "max_rooms_per_minute", options.relay.maxRoomsPerMinute);
            options.relay.heartbeat = ReadHeartbeat(*section, options.relay.heartbeat);
        }
        if (const toml::table* section = root["chat"].as_table()) {
            ReadTransport(*section, options.chat.transport);
            options.chat.heartbeat = ReadHeartbeat(*section, options.chat.heartbeat);
        }
        if (const toml::table* section = root["backend"].as_table()) {
            BackendOptions& backend = options.backend;
            Read(*section, "title_id", backend.titleId);
            Read(*section, "relay_app_id", backend.relayAppId);
            Read(*section, "public_url", backend.publicUrl);
            Read(*section, "social_url", backend.socialUrl);
            Read(*section, "access_log", backend.accessLog);
            Read(*section, "threads", backend.threads);
            Read(*section, "connections_per_address", backend.connectionsPerAddress);
            Read(*section, "logins_per_address_per_minute", backend.loginsPerAddressPerMinute);
            Read(*section, "logins_per_account_per_minute", backend.loginsPerAccountPerMinute);
            Read(*section, "relay_token_seconds", backend.relayTokenSeconds);
            Read(*section, "ticket_idle_seconds", backend.ticketIdleSeconds);
        }
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

} // namespace dc::server
