#pragma once

#include <atomic>
#include <functional>
#include <httplib.h>
#include <memory>
#include <string>
#include <thread>

namespace dc::server {

// An HTTP server on its own listening thread with a pool of worker threads. Routes are added to
// `server()` before Start.
class HttpService {
public:
    // `threads` bounds the connections served at once (keep-alive connections hold a thread).
    explicit HttpService(int threads);
    ~HttpService();

    httplib::Server& server() { return http; }
    // Binds host:port (0 = the OS chooses), calls `beforeServing` with the bound port, then serves;
    // returns the bound port. Throws when it cannot bind.
    int Start(const std::string& host, int port, const std::function<void(int)>& beforeServing = {});
    void Stop();

private:
    httplib::Server http;
    int listenSocket = -1;
    std::atomic<bool> listening{false};
    std::thread listener;
};

} // namespace dc::server
