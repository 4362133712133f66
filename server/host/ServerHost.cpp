/*
 * Runs the chosen services of a deployment in one process. Start secures the data folder, loads
 * the shared keys, opens the database if a chosen service needs it, then starts the services one
 * by one and records the port each one got. Those ports feed the directory handed to the back-end
 * and the ports file written at the end. Services hold references to the database and to each
 * other, so Stop takes them down in reverse order and closes the database last.
 */
#include "server/host/ServerHost.h"

#include "server/common/DataFolder.h"
#include "server/common/Log.h"
#include "server/common/Secrets.h"
#include "server/host/Services.h"
#include "server/promotions/GeneratedPromotions.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

namespace dc::server {
namespace {

// The configured value wins over the environment. When both are missing the result is empty, which
// makes LoadOrCreateSecret fall back to its file.
std::string FromEnvironment(const std::string& configured, const char* variable) {
    if (!configured.empty()) return configured;
    const char* value = std::getenv(variable);
    return value ? value : "";
}

// The back-end of this process asks the social network of this process directly.
class InProcessSocialTokens : public SocialTokenChecker {
public:
    // Keeps only a reference: the social server must outlive every call made through this object.
    // It is started before the back-end and so is released after it.
    explicit InProcessSocialTokens(SocialServer& social) : social(social) {}
    std::optional<std::string> UserOfToken(const std::string& accessToken) override {
        return social.UserOfToken(accessToken);
    }

private:
    SocialServer& social;
};

} // namespace

ServerHost::ServerHost(ServerHostOptions options) : settings(std::move(options)) {}

ServerHost::~ServerHost() {
    // Harmless after an explicit Stop: with no services and no ports left, it neither releases nor
    // logs anything again.
    Stop();
}

bool ServerHost::runs(const std::string& service) const {
    // An empty set means that this process runs every service.
    return settings.only.empty() || settings.only.contains(service);
}

int ServerHost::port(const std::string& service) const {
    // Gives the port really bound, or 0 for a service that is not running here.
    auto found = boundPorts.find(service);
    return found == boundPorts.end() ? 0 : found->second;
}

// The relay and the chat: ENet services on the host's address that accept the back-end's relay
// tokens.
template <class Server, class Options>
void ServerHost::StartTokenService(const std::string& name, Options options) {
    options.transport.bindAddress = settings.host;
    options.transport.port = static_cast<uint16_t>(ConfiguredPort(name));
    // The same key goes to the back-end in StartServices, so the tokens it issues are accepted
    // here.
    options.tokenKey = relayKey;
    options.appId = settings.backend.relayAppId;
    auto server = std::make_shared<Server>();
    // The port that Start returns is recorded, not the configured one; 0 means that binding
    // failed. The server joins the list only after this check, so a failed one is released as the
    // exception leaves.
    boundPorts[name] = server->Start(options);
    if (boundPorts[name] == 0) throw std::runtime_error(name + ": cannot bind " + settings.host);
    services.push_back(server);
}

// The relay or chat options as a node of the cluster sharing settings.redisUrl (none: alone);
// the other nodes send clients to this process's public host.
template <class Options>
Options ServerHost::InCluster(Options options) const {
    // The options were taken by value, so the settings stay as configured.
    options.redisUrl = settings.redisUrl;
    options.redisPrefix = settings.redisPrefix;
    options.advertisedHost = settings.publicHost.empty() ? settings.host : settings.publicHost;
    return options;
}

int ServerHost::ConfiguredPort(const std::string& service) const {
    // A service without an entry gets port 0.
    auto found = settings.ports.find(service);
    return found == settings.ports.end() ? 0 : found->second;
}

void ServerHost::Start() {
    // Comes before the secrets are loaded, since they are stored inside this folder.
    SecureDataFolder(settings.dataDir);
    relayKey = LoadOrCreateSecret(settings.dataDir, "relay_token_key",
                                  FromEnvironment(settings.relayTokenKey, "DC_RELAY_TOKEN_KEY"));
    // The maker secret and key are loaded even when the maker does not run here, because
    // ServiceDirectory hands them to the back-end.
    makerSecret = LoadOrCreateSecret(settings.dataDir, "maker_app_secret",
                                     FromEnvironment(settings.makerAppSecret, "DC_MAKER_APP_SECRET"));
    makerKey = LoadOrCreateSecret(settings.dataDir, "maker_app_key",
                                  FromEnvironment(settings.makerAppKey, "DC_MAKER_APP_KEY"));
    socialKey = LoadOrCreateSecret(settings.dataDir, "social_token_key",
                                   FromEnvironment(settings.socialTokenKey, "DC_SOCIAL_TOKEN_KEY"));
    // Relay and chat nodes keep nothing in the database: they need no connection to it.
    if (runs("maker") || runs("social") || runs("backend"))
        database = OpenDatabase(settings.databaseUrl, settings.dataDir);
    // A service that fails to start may leave earlier ones running. Stop releases those and the
    // database before the exception reaches the caller.
    try {
        StartServices();
    } catch (...) {
        Stop();
        throw;
    }
    for (const auto& [service, bound] : boundPorts)
        LogEvent("info", "service_started", {{"service", service}, {"port", std::to_string(bound)}});
    WritePortsFile();
}

// The back-end starts last: it tells clients where the others listen.
void ServerHost::StartServices() {
    if (runs("relay")) StartTokenService<RelayServer>("relay", InCluster(settings.relay));
    if (runs("chat")) StartTokenService<ChatServer>("chat", InCluster(settings.chat));
    if (runs("maker")) {
        maker::MakerServerOptions makerOptions;
        makerOptions.settings.apps = {{makerKey, makerSecret}};
        makerOptions.settings.redisUrl = settings.redisUrl;
        makerOptions.settings.redisPrefix = settings.redisPrefix;
        makerOptions.filesDir = settings.dataDir / "maker-files";
        // Zero or less keeps the default number of threads of the service's own options, here and
        // for the social network and the back-end.
        if (settings.httpThreads > 0) makerOptions.threads = settings.httpThreads;
        auto makerServer = std::make_shared<maker::MakerServer>(*database, makerOptions);
        // Must start before the files URL is built: the local URL contains the port bound here.
        boundPorts["maker"] = makerServer->Start(settings.host, ConfiguredPort("maker"));
        std::string filesUrl = settings.makerFilesUrl.empty()
                                   ? promotions::LocalFilesUrl(settings.host, boundPorts["maker"])
                                   : settings.makerFilesUrl;
        promotions::ServeGeneratedPromotions(makerServer->service(), makerOptions.filesDir, filesUrl);
        services.push_back(makerServer);
    }
    if (runs("social")) {
        SocialServerOptions socialOptions;
        socialOptions.tokenKey = socialKey;
        if (settings.httpThreads > 0) socialOptions.threads = settings.httpThreads;
        auto social = std::make_shared<SocialServer>(*database, socialOptions);
        boundPorts["social"] = social->Start(settings.host, ConfiguredPort("social"));
        services.push_back(social);
        // Three cases: a social network in this process is asked directly, one with a configured
        // URL is asked remotely, and with neither every social token is refused. The back-end
        // therefore always has a checker to refer to.
        socialTokens = std::make_unique<InProcessSocialTokens>(*social);
    } else if (!settings.backend.socialUrl.empty()) {
        socialTokens = std::make_unique<RemoteSocialTokens>(settings.backend.socialUrl);
    } else {
        socialTokens = std::make_unique<RefuseAllSocialTokens>();
    }
    if (runs("backend")) {
        BackendOptions backendOptions = settings.backend;
        backendOptions.relayTokenKey = relayKey;
        backendOptions.redisUrl = settings.redisUrl;
        backendOptions.redisPrefix = settings.redisPrefix;
        if (settings.httpThreads > 0) backendOptions.threads = settings.httpThreads;
        backendOptions.smtp.password = FromEnvironment(backendOptions.smtp.password, "DC_SMTP_PASSWORD");
        // Reads the ports bound above, so it has to follow the start of the other services.
        backendOptions.services = ServiceDirectory();
        auto backend = std::make_shared<BackendService>(*database, backendOptions, *socialTokens);
        boundPorts["backend"] = backend->Start(settings.host, ConfiguredPort("backend"));
        services.push_back(backend);
    }
}

// A service of another process of the same deployment listens on its configured port.
ServiceAddresses ServerHost::ServiceDirectory() const {
    // For example, a relay configured with port 0 and bound to 40123 here is listed as 40123; one
    // configured as 7000 but run by another process is listed as 7000.
    const auto portOf = [this](const std::string& service) {
        return runs(service) ? port(service) : ConfiguredPort(service);
    };
    ServiceAddresses directory;
    directory.host = settings.publicHost;
    directory.relay = portOf("relay");
    directory.chat = portOf("chat");
    directory.maker = portOf("maker");
    directory.social = portOf("social");
    directory.makerAppKey = makerKey;
    directory.makerAppSecret = makerSecret;
    return directory;
}

void ServerHost::Stop() {
    // Popping from the back releases the back-end first, while the social network and the database
    // it refers to still exist. Clearing the vector would promise no such order.
    while (!services.empty())
        services.pop_back();
    if (!boundPorts.empty()) LogEvent("info", "services_stopped");
    boundPorts.clear();
    // Only now, as the services released above were built with a reference to it.
    database.reset();
}

// Writes one JSON object from service name to bound port, such as {"chat":7001,"relay":7000}. It
// is called after all services have started, so a failed start leaves the file as it was.
void ServerHost::WritePortsFile() const {
    nlohmann::json ports = nlohmann::json::object();
    for (const auto& [service, bound] : boundPorts)
        ports[service] = bound;
    std::filesystem::path file = settings.dataDir / "ports.json";
    // Lies in the same folder as the final file, so that the rename stays within one file system
    // and replaces the old file in one step.
    std::filesystem::path partial = settings.dataDir / "ports.json.partial";
    {
        // The enclosing block closes the stream, and so flushes it, before the rename.
        std::ofstream out(partial, std::ios::trunc);
        out << ports.dump() << "\n";
        if (!out) throw std::runtime_error("cannot write " + partial.string());
    }
    // Readers never see a half-written file.
    std::filesystem::rename(partial, file);
}

} // namespace dc::server
