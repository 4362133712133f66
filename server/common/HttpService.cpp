#include "server/common/HttpService.h"

#include "server/common/HttpConnection.h"
#include "server/common/HttpConnectionTable.h"
#include "server/common/Log.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <sched.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace dc::server {
namespace asio = boost::asio;

int UsableCpuCount() {
    cpu_set_t cpus;
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 2;
}

// Each thread runs a loop of its own, and every connection lives on one loop: its handlers never
// wait for a lock or for another thread, and an answer is written by the thread that read its
// request. Members are destroyed in reverse order: the loops (and with them every connection
// still waiting) go before the table the connections leave.
struct HttpService::Front {
    struct Loop : JobQueue {
        asio::io_context context{1};
        asio::executor_work_guard<asio::io_context::executor_type> keepRunning{context.get_executor()};

        void Post(std::function<void()> job) override { asio::post(context, std::move(job)); }
    };

    Front(const HttpRoutes& routes, const HttpLimits& limits)
        : table(limits.connectionsPerAddress, limits.maxConnections),
          state{routes, limits, table,
                [this](std::function<void()> job) { asio::post(waiting, std::move(job)); }},
          loops(MakeLoops(limits.threads)), acceptor(loops.front()->context),
          waiting(size_t(limits.waitingThreads)) {}

    static std::vector<std::unique_ptr<Loop>> MakeLoops(int count) {
        std::vector<std::unique_ptr<Loop>> loops;
        for (int i = 0; i < count; ++i)
            loops.push_back(std::make_unique<Loop>());
        return loops;
    }

    // New connections go to the loops in turn.
    void Accept() {
        Loop& next = *loops[accepted++ % loops.size()];
        acceptor.async_accept(next.context,
                              [this, &next](boost::system::error_code error, HttpConnection::Socket socket) {
                                  if (error == asio::error::operation_aborted || !acceptor.is_open()) return;
                                  if (!error) HttpConnection::Serve(std::move(socket), state, next);
                                  Accept();
                              });
    }

    static void Run(Loop& loop) {
        for (;;) {
            try {
                loop.context.run();
                return;
            } catch (const std::exception& e) {
                LogEvent("error", "http_worker_failed", {{"reason", e.what()}});
            }
        }
    }

    HttpConnectionTable table;
    HttpFrontState state;
    std::vector<std::unique_ptr<Loop>> loops;
    asio::ip::tcp::acceptor acceptor;
    size_t accepted = 0; // the acceptor's loop only
    // Goes before the loops: a handler left in it keeps its connection.
    asio::thread_pool waiting;
    std::vector<std::thread> threads;
};

HttpService::HttpService(int threads) : HttpService(HttpLimits{.threads = threads}) {}

HttpService::HttpService(HttpLimits limits) : limits(limits) {
    if (this->limits.threads <= 0) this->limits.threads = std::max(2, 2 * UsableCpuCount());
}

HttpService::~HttpService() {
    Stop();
}

int HttpService::Start(const std::string& host, int port, const std::function<void(int)>& beforeServing) {
    front = std::make_unique<Front>(routes, limits);
    asio::ip::tcp::acceptor& acceptor = front->acceptor;
    try {
        asio::ip::tcp::resolver resolver(front->loops.front()->context);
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
    for (auto& loop : front->loops)
        front->threads.emplace_back([&loop = *loop] { Front::Run(loop); });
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
    front->waiting.join();
    for (int waited = 0; front->table.open() > 0 && waited < 2000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (auto& loop : front->loops)
        loop->context.stop();
    for (std::thread& thread : front->threads)
        thread.join();
    front.reset();
}

} // namespace dc::server
