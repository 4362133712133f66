#include "tools/loadgen/backend_connection.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>

namespace dc::loadgen {
namespace asio = boost::asio;
namespace http = boost::beast::http;

void BackendConnection::Finish(boost::system::error_code& error) {
    context.restart();
    context.run_for(std::chrono::seconds(10));
    if (!context.stopped()) {
        socket.close();
        context.run(); // the aborted operation's handler
        error = asio::error::timed_out;
    }
    if (error) {
        socket.close();
        throw boost::system::system_error(error);
    }
}

void BackendConnection::Write(const std::vector<Call>& calls) {
    if (!socket.is_open()) {
        asio::ip::tcp::resolver resolver(context);
        asio::connect(socket, resolver.resolve(host, std::to_string(port)));
        socket.set_option(asio::ip::tcp::no_delay(true));
        buffer.clear();
    }
    out.clear();
    for (const Call& call : calls) {
        out += "POST /Client/" + call.operation + " HTTP/1.1\r\nHost: " + host +
               "\r\nContent-Type: application/json\r\n";
        if (!call.ticket.empty()) out += "X-Authorization: " + call.ticket + "\r\n";
        out += "Content-Length: " + std::to_string(call.body.size()) + "\r\n\r\n";
        out += call.body;
    }
    boost::system::error_code error;
    asio::async_write(socket, asio::buffer(out), [&](boost::system::error_code e, size_t) { error = e; });
    Finish(error);
}

BackendConnection::Answer BackendConnection::ReadAnswer() {
    Answer answer;
    boost::system::error_code error;
    http::async_read(socket, buffer, answer, [&](boost::system::error_code e, size_t) { error = e; });
    Finish(error);
    if (!answer.keep_alive()) socket.close();
    return answer;
}

} // namespace dc::loadgen
