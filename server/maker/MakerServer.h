#pragma once

#include "server/common/Database.h"
#include "server/common/HttpService.h"
#include "server/common/Metrics.h"
#include "server/maker/MakerService.h"
#include "server/maker/MakerStore.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace dc::maker {

struct MakerServerOptions {
    MakerSettings settings;
    std::filesystem::path filesDir; // promotion files, served under /files/ with ranges
    // Threads of the HTTP front; 0 = two per usable CPU. Connections do not hold a thread.
    int threads = 0;
    // Sees every API request before it is answered (access logs, tests). Runs on the
    // server's worker threads.
    std::function<void(const std::string& method, const std::string& path, const std::string& query,
                       const std::string& body)>
        onRequest;
};

// The maker's server on HTTP: every endpoint, the promotion files and /metrics.
class MakerServer {
public:
    MakerServer(server::Database& database, MakerServerOptions options);
    ~MakerServer();

    // Binds host:port (0: the OS chooses) and serves; returns the port.
    int Start(const std::string& host, int port);
    void Stop();

    MakerService& service() { return service_; }
    MakerStore& store() { return store_; }

private:
    MakerStore store_;
    MakerService service_;
    server::Metrics metrics_{"dc_maker"};
    server::HttpService http_;
    decltype(MakerServerOptions::onRequest) onRequest_;
};

} // namespace dc::maker
