#pragma once

#include "server/common/HttpFileAnswer.h"
#include "server/common/HttpLimits.h"
#include "server/common/HttpRoutes.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dc::server {

class HttpConnectionTable;

// What every connection of one service shares.
struct HttpFrontState {
    const HttpRoutes& routes;
    const HttpLimits& limits;
    HttpConnectionTable& table;
    // Runs a handler that may wait, on a thread kept for that.
    std::function<void(std::function<void()>)> waiting;
    std::atomic<bool> stopping{false};
};

// One client connection: waits for a request (idle), reads its head and body within their
// deadlines, answers it, and goes back to waiting. Pipelined requests are answered in order, one
// at a time, except that consecutive requests to queued routes (HttpRoutes::PostQueued) all start
// at once. Lives as long as one of its operations is pending.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    // Bound to the one loop (and thread) that serves the connection.
    using Executor = boost::asio::io_context::executor_type;
    using Socket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, Executor>;

    // `loop` runs jobs on the loop of `socket`.
    HttpConnection(Socket socket, HttpFrontState& state, JobQueue& loop);
    ~HttpConnection();

    // Starts serving; false when the table had no room (the socket is closed then).
    static void Serve(Socket socket, HttpFrontState& state, JobQueue& loop);
    // Closes the connection from any thread; its pending operations end.
    void CloseSoon();
    const std::string& address() const { return remoteAddress; }

private:
    using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;

    // Answers queued beyond this many bytes are written before a further pipelined request is read.
    static constexpr size_t maxQueuedAnswerBytes = 64 * 1024;
    // Requests to queued routes under way at once on one connection.
    static constexpr size_t maxStarted = 8;

    // A request started and not yet written out.
    struct Started {
        bool keepAlive;
        std::optional<std::string> answer; // head and body, once answered
    };

    void WaitForRequest();
    void NewParser();
    void ReadHead();
    void ContinueHead();
    void AfterHead();
    void ReadBody();
    void Answer();
    void Refuse(int status);
    // The answer of started request `number`.
    void Write(uint64_t number, const httplib::Response& response);
    void Queue(uint64_t number, const httplib::Response& response);
    void WriteFile(HttpFileAnswer answer);
    void WriteNextPiece();
    // Goes on after a request started or was answered.
    void Continue();
    // Parses what has arrived of the next request.
    void ReadAhead();
    bool IsQueued(const Parser& request) const;
    bool Answered(uint64_t number) const;
    // Writes the queued answers, then goes on with `then`.
    void Flush(void (HttpConnection::*then)());
    void DrainAndClose();
    void DrainSome();
    void Close();
    // Network failures, timeouts and closes end the connection; a malformed request is refused.
    void OnReadError(boost::beast::error_code error);
    httplib::Request RequestRecord();

    boost::beast::basic_stream<boost::asio::ip::tcp, Executor> stream;
    boost::asio::basic_waitable_timer<std::chrono::steady_clock,
                                      boost::asio::wait_traits<std::chrono::steady_clock>, Executor>
        refusalTimer;
    std::vector<std::pair<uint64_t, httplib::Response>> heldBack; // refusals the timer holds back
    HttpFrontState& state;
    JobQueue& loop;
    std::string remoteAddress;
    int remotePort = 0;
    boost::beast::flat_buffer buffer;
    std::optional<Parser> parser;
    bool keepAlive = false; // of the last request started
    std::deque<Started> started;
    uint64_t firstStarted = 0;           // the number of started.front()
    bool lastQueued = false;             // the last request started goes to a queued route
    boost::beast::error_code aheadError; // of a request read ahead, refused in its turn
    std::string out;                     // answers to write, in order
    HttpFileAnswer file;
    size_t piece = 0;
    std::string chunk;
    size_t drained = 0;
};

} // namespace dc::server
