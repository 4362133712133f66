#include "server/common/HttpService.h"

#include "server/common/HttpConnection.h"
#include "server/common/HttpConnectionTable.h"
#include "server/common/Log.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <sched.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace dc::server {
namespace asio = boost::asio;

namespace {

int DefaultThreads() {
    cpu_set_t cpus;
    int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 2;
    return std::max(2, 2 * usable);
}

} // namespace

// Members are destroyed in reverse order: the context (and with it every connection still
// waiting) goes before the table the connections leave.
struct HttpService::Front {
    Front(const HttpRoutes& routes, const HttpLimits& limits)
        : table(limits.connectionsPerAddress, limits.maxConnections), state{routes, limits, table},
          acceptor(asio::make_strand(context)) {}

    void Accept() {
        acceptor.async_accept(asio::make_strand(context),
                              [this](boost::system::error_code error, asio::ip::tcp::socket socket) {
                                  if (error == asio::error::operation_aborted || !acceptor.is_open()) return;
                                  if (!error) HttpConnection::Serve(std::move(socket), state);
                                  Accept();
                              });
    }

    void Run() {
        for (;;) {
            try {
                context.run();
                return;
            } catch (const std::exception& e) {
                LogEvent("error", "http_worker_failed", {{"reason", e.what()}});
            }
        }
    }

    HttpConnectionTable table;
    HttpFrontState state;
    asio::io_context context;
    asio::ip::tcp::acceptor acceptor;
    std::vector<std::thread> threads;
};

HttpService::HttpService(int threads) : HttpService(HttpLimits{.threads = threads}) {}

HttpService::HttpService(HttpLimits limits) : limits(limits) {
    if (this->limits.threads <= 0) this->limits.threads = DefaultThreads();
}

HttpService::~HttpService() {
    Stop();
}

int HttpService::Start(const std::string& host, int port, const std::function<void(int)>& beforeServing) {
    front = std::make_unique<Front>(routes, limits);
    asio::ip::tcp::acceptor& acceptor = front->acceptor;
    try {
        asio::ip::tcp::resolver resolver(front->context);
        asio::ip::tcp::endpoint endpoint = *resolver.resolve(host, std::to_string(port)).begin();
        acceptor.open(endpoint.protocol());
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen(4096);
    } catch (const std::exception& e) {
        front.reset();
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + e.what());
    }
    int bound = acceptor.local_endpoint().port();
    if (beforeServing) beforeServing(bound);
    front->Accept();
    for (int i = 0; i < limits.threads; ++i)
        front->threads.emplace_back([this] { front->Run(); });
    return bound;
}

int HttpService::idleConnections() const {
    return front ? front->table.idleCount() : 0;
}

void HttpService::Stop() {
    if (!front) return;
    front->state.stopping = true;
    asio::post(front->acceptor.get_executor(), [this] {
        boost::system::error_code ignored;
        front->acceptor.close(ignored);
    });
    front->table.CloseAll();
    // A handler still running finishes its request; the connections then end by themselves.
    for (int waited = 0; front->table.open() > 0 && waited < 2000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    front->context.stop();
    for (std::thread& thread : front->threads)
        thread.join();
    front.reset();
}

} // namespace dc::server
