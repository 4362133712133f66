/*
 * Drives one non-blocking HTTP connection that sends a batch of pipelined requests and reads the
 * answers back in order. Send builds the whole batch as text; Advance then calls Transfer to write
 * and read, and Parse turns the bytes into answers. Failures are not returned but left in error_,
 * which stops every loop here until Advance either lets Retry start over or reports the failure.
 * The epoll registration is edge-triggered, so the loops must go on until the socket has no more
 * to give or take.
 */
#include "tools/loadgen/backend_connection.h"

#include "tools/loadgen/relay_stats.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <unistd.h>

namespace dc::loadgen {
namespace http = boost::beast::http;

namespace {

// The message in ExpireIfStalled spells out this limit, so change both together.
constexpr auto kStallLimit = std::chrono::seconds(10);
constexpr size_t kReadSize = 16384;

// Reads errno, so call it before anything else can overwrite it.
std::string SystemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

std::optional<BackendAddress> ResolveBackend(const std::string& server) {
    BackendAddress backend;
    int port = 0;
    if (!SplitHostPort(server, backend.host, port)) return std::nullopt;
    std::string name = backend.host;
    // An IPv6 host such as [::1] is looked up as ::1, while backend.host keeps the brackets for
    // the Host header.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return std::nullopt;
    // Only the first address found is used; sockaddr_storage has room for either family.
    std::memcpy(&backend.address, found->ai_addr, found->ai_addrlen);
    backend.length = found->ai_addrlen;
    freeaddrinfo(found);
    return backend;
}

// Writes nothing itself. Call Advance right afterwards: a kept socket that is already writable may
// bring no new event.
void BackendConnection::Send(const std::vector<Call>& calls) {
    // Has to be noted before Connect opens a socket, since only a batch on an older connection may
    // be retried.
    kept_ = socket_ >= 0;
    retried_ = false;
    busy_ = true;
    closeAfter_ = false;
    error_.clear();
    expected_ = calls.size();
    answered_ = 0;
    out_.clear();
    written_ = 0;
    for (const Call& call : calls) {
        out_ += "POST /Client/" + call.operation + " HTTP/1.1\r\nHost: " + address_.host +
                "\r\nContent-Type: application/json\r\n";
        if (!call.ticket.empty()) out_ += "X-Authorization: " + call.ticket + "\r\n";
        out_ += "Content-Length: " + std::to_string(call.body.size()) + "\r\n\r\n";
        out_ += call.body;
    }
    lastProgress_ = Clock::now();
    if (socket_ < 0) Connect();
}

// Only records the error, and never replaces an earlier one.
void BackendConnection::ExpireIfStalled(Clock::time_point now) {
    if (busy_ && error_.empty() && now - lastProgress_ > kStallLimit) error_ = "no answer for 10 s";
}

void BackendConnection::Connect() {
    socket_ = socket(address_.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        error_ = SystemError("socket");
        return;
    }
    int on = 1;
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // EINPROGRESS is the normal case here; the socket becomes writable once the connection stands.
    if (connect(socket_, reinterpret_cast<const sockaddr*>(&address_.address), address_.length) != 0 &&
        errno != EINPROGRESS) {
        error_ = SystemError("connect");
        return;
    }
    epoll_event event{};
    // EPOLLOUT can stay registered for good, because an edge-triggered socket does not report
    // again and again that it is writable.
    event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    event.data.u64 = tag_;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, socket_, &event) != 0) error_ = SystemError("epoll_ctl");
}

// Half-read bytes and the parser go too, so that the next connection starts at the beginning of an
// answer. error_ stays for the caller to read.
void BackendConnection::Close() {
    if (socket_ >= 0) close(socket_); // also leaves the epoll set
    socket_ = -1;
    in_.clear();
    parser_.reset();
}

void BackendConnection::Transfer() {
    while (error_.empty() && written_ < out_.size()) {
        ssize_t sent = send(socket_, out_.data() + written_, out_.size() - written_, MSG_NOSIGNAL);
        if (sent > 0) {
            written_ += size_t(sent);
            lastProgress_ = Clock::now();
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break; // still connecting, or the send buffer is full: the socket tells when it can take more
        } else if (errno != EINTR) {
            error_ = SystemError("send");
        }
    }
    // Edge-triggered: a read shorter than asked emptied the socket, and later data brings a new event.
    for (bool more = true; more && error_.empty() && answered_ + answers_.size() < expected_;) {
        auto space = in_.prepare(kReadSize);
        ssize_t got = recv(socket_, space.data(), space.size(), 0);
        if (got > 0) {
            in_.commit(size_t(got));
            lastProgress_ = Clock::now();
            more = size_t(got) == space.size();
            Parse();
        } else if (got == 0) {
            error_ = "the server closed the connection";
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            more = false;
        } else if (errno != EINTR) {
            error_ = SystemError("recv");
        }
    }
}

void BackendConnection::Parse() {
    while (error_.empty() && in_.size() > 0 && answered_ + answers_.size() < expected_) {
        if (!parser_) {
            parser_.emplace();
            // Without this the parser would stop after the header instead of going on into the
            // body.
            parser_->eager(true);
        }
        boost::beast::error_code failure;
        size_t used = parser_->put(in_.data(), failure);
        in_.consume(used);
        // The unused bytes stay in in_ and the parser keeps its state until the next read adds
        // more.
        if (failure == http::error::need_more) return;
        if (failure) {
            error_ = "unreadable answer: " + failure.message();
            return;
        }
        if (!parser_->is_done()) {
            if (used == 0) return;
            continue;
        }
        Answer answer = parser_->release();
        parser_.reset();
        // With 3 expected and 1 already parsed, a closing second answer makes 2 and is an error,
        // while a closing third makes 3 and only sets closeAfter_. Either way the answer is still
        // handed over.
        if (!answer.keep_alive()) {
            // The answers still owed will not come on this connection.
            if (answered_ + answers_.size() + 1 == expected_)
                closeAfter_ = true;
            else
                error_ = "the server closed the connection";
        }
        answers_.push_back(std::move(answer));
    }
}

// Advance hands over parsed answers before asking, so answered_ above 0 means part of the batch
// has been seen and must not run twice. out_ is still whole, so resetting written_ sends it from
// the first byte. The fresh lastProgress_ gives the new connection its own 10 s.
bool BackendConnection::Retry() {
    if (!kept_ || retried_ || answered_ > 0) return false;
    retried_ = true;
    kept_ = false;
    error_.clear();
    closeAfter_ = false;
    written_ = 0;
    Close();
    lastProgress_ = Clock::now();
    Connect();
    return true;
}

void BackendConnection::DropIfClosed() {
    if (socket_ < 0) return;
    char byte;
    // Peeking returns at once: EAGAIN means open and quiet, 0 means closed. After the Close below,
    // the next Send connects anew.
    if (recv(socket_, &byte, 1, MSG_PEEK) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    Close(); // closed, failed, or bytes nobody asked for
}

} // namespace dc::loadgen
