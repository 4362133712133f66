#pragma once

#include "server/common/HttpLimits.h"
#include "server/common/HttpRoutes.h"

#include <functional>
#include <memory>
#include <string>

namespace dc::server {

// The CPUs this process may run on.
int UsableCpuCount();

// An asynchronous HTTP/1.1 server (Boost.Beast) on a fixed set of threads, each with a loop of its
// own that serves a share of the connections. Requests of one
// connection, pipelined or not, are answered in order. Routes are added to `server()` before Start.
class HttpService {
public:
    explicit HttpService(int threads);
    explicit HttpService(HttpLimits limits);
    ~HttpService();

    HttpRoutes& server() { return routes; }
    // Binds host:port (0 = the OS chooses), calls `beforeServing` with the bound port, then serves;
    // returns the bound port. Throws when it cannot bind.
    int Start(const std::string& host, int port, const std::function<void(int)>& beforeServing = {});
    // Closes every connection at once and returns when the threads have ended.
    void Stop();
    // Connections waiting for a request (0 when not serving).
    int idleConnections() const;

private:
    struct Front;

    HttpLimits limits;
    HttpRoutes routes;
    std::unique_ptr<Front> front;
};

} // namespace dc::server
