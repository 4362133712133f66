#include "server/common/HttpService.h"

#include <stdexcept>
#include <sys/socket.h>

namespace dc::server {

HttpService::HttpService(int threads) {
    http.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    http.set_tcp_nodelay(true);
    http.set_keep_alive_max_count(100000);
    // An idle keep-alive connection holds a worker thread, and a stop waits for it to time out.
    http.set_keep_alive_timeout(2);
    http.set_read_timeout(10);
    http.set_write_timeout(10);
    http.set_payload_max_length(64 * 1024);
    http.set_socket_options([this](socket_t socket) {
        int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        listenSocket = socket;
    });
}

HttpService::~HttpService() {
    Stop();
}

int HttpService::Start(const std::string& host, int port, const std::function<void(int)>& beforeServing) {
    int bound = port == 0 ? http.bind_to_any_port(host) : (http.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    // The library listens with a backlog of 5, which drops connections when many clients arrive at
    // once; listening again on the same socket enlarges the queue.
    if (listenSocket >= 0) ::listen(listenSocket, 1024);
    if (beforeServing) beforeServing(bound);
    listening = true;
    listener = std::thread([this] {
        http.listen_after_bind();
        listening = false;
    });
    // stop() is ignored until the listener runs; waiting here makes an early Stop work.
    while (listening && !http.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return bound;
}

void HttpService::Stop() {
    if (!listener.joinable()) return;
    http.stop();
    listener.join();
}

} // namespace dc::server
