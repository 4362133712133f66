#pragma once

#include "server/common/Database.h"
#include "server/common/HttpService.h"
#include "server/social/SocialStore.h"

#include <optional>
#include <string>

namespace dc::server {

struct SocialServerOptions {
    // Signs the access tokens; the back-end of the same process checks them through this server.
    std::string tokenKey;
    int64_t tokenSeconds = 60 * 24 * 3600;
    int threads = 16;
};

// The social-network stand-in on HTTP (docs/api.md): the login step, profile and picture
// queries, invitable friends, app requests, shared links, and the token check the back-end uses.
class SocialServer {
public:
    SocialServer(Database& database, SocialServerOptions options);
    ~SocialServer();

    // Binds host:port (0: the OS chooses) and serves; returns the port.
    int Start(const std::string& host, int port);
    void Stop();

    // The user of a valid access token (the back-end's check); nullopt for any other text.
    std::optional<std::string> UserOfToken(const std::string& accessToken);
    SocialStore& store() { return store_; }

private:
    void AddRoutes();

    SocialStore store_;
    SocialServerOptions options_;
    HttpService http_;
};

} // namespace dc::server
