#pragma once

#include "server/backend/BackendOptions.h"
#include "server/backend/SocialTokenChecker.h"
#include "server/common/Database.h"

#include <memory>
#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace dc::server {

struct Backend;
class HttpService;
class Metrics;
class OutboxSender;

// The back-end's HTTP JSON API (docs/api.md). Applies its schema migrations at construction.
class BackendService {
public:
    BackendService(Database& database, BackendOptions options, SocialTokenChecker& social);
    ~BackendService();

    // Serves on host:port (0 = the OS chooses) and returns the port.
    int Start(const std::string& host, int port);
    void Stop();

private:
    void AddRoutes();
    // A password reset, from the JSON API or from the page's form.
    void ResetPasswordFrom(const httplib::Request& request, httplib::Response& response);

    std::unique_ptr<Backend> backend;
    std::unique_ptr<Metrics> metrics;
    std::unique_ptr<HttpService> http;
    std::unique_ptr<OutboxSender> outbox;
};

} // namespace dc::server
