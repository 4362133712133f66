#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <string>
#include <vector>

namespace dc::loadgen {

// One keep-alive connection to the back-end, as a client's connection pool holds it: requests may
// be sent several at once (pipelined) and their answers are read back in order. Blocking.
class BackendConnection {
public:
    struct Call {
        std::string operation; // "LoginWithCustomID"
        std::string body;      // JSON
        std::string ticket;    // X-Authorization, empty for none
    };
    using Answer = boost::beast::http::response<boost::beast::http::string_body>;

    BackendConnection(std::string host, int port) : host(std::move(host)), port(port) {}

    // Sends every call in one write, then reads their answers; `arrived(i, answer)` is called as
    // answer i comes in. Connects first when not connected (at the start, or after the server
    // closed the connection or it failed). Throws on a network failure or after 10 s without an
    // answer.
    template <typename Arrived>
    void Send(const std::vector<Call>& calls, Arrived&& arrived) {
        size_t i = 0;
        bool kept = socket.is_open();
        try {
            Write(calls);
            for (; i < calls.size(); ++i)
                arrived(i, ReadAnswer());
        } catch (const boost::system::system_error&) {
            // A kept connection may have been closed by the server while idle (at its connection
            // cap): nothing was answered on it, so the calls go once more on a new one.
            if (!kept || i > 0) throw;
            Write(calls);
            for (; i < calls.size(); ++i)
                arrived(i, ReadAnswer());
        }
    }

private:
    void Write(const std::vector<Call>& calls);
    Answer ReadAnswer();
    // Runs the operation just started until its handler set `error`, within the time limit.
    void Finish(boost::system::error_code& error);

    std::string host;
    int port;
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket socket{context};
    boost::beast::flat_buffer buffer;
    std::string out;
};

} // namespace dc::loadgen
