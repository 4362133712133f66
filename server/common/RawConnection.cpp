/*
 * Speaks HTTP over a bare socket, sending bytes unaltered and cutting answers out of the incoming
 * stream. ReadMore appends what arrives to `received`, and ReadAnswer takes one complete answer
 * from its front, leaving any surplus for the next call. A failed connect does not throw: it
 * leaves fd at -1, which connected() reports and which makes Send return false.
 */
#include "server/common/RawConnection.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dc::server {

RawConnection::RawConnection(const std::string& host, int port, const std::string& source) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    // Takes only a numeric IPv4 address; host names are not looked up.
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return;
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The port in `local` stays 0, so the system chooses the source port and only the address is
    // fixed.
    if (!source.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (inet_pton(AF_INET, source.c_str(), &local.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            fd = -1;
            return;
        }
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        fd = -1;
    }
}

RawConnection::~RawConnection() {
    if (fd >= 0) ::close(fd);
}

bool RawConnection::Send(std::string_view bytes) {
    while (fd >= 0 && !bytes.empty()) {
        // send may take only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL
        // makes writing to a closed connection an error instead of a SIGPIPE.
        ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(size_t(sent));
    }
    return fd >= 0;
}

bool RawConnection::ReadMore(std::chrono::steady_clock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (fd < 0 || left.count() <= 0) return false;
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, int(left.count())) <= 0) return false;
    char bytes[16 * 1024];
    ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
    if (got <= 0) return false;
    received.append(bytes, size_t(got));
    return true;
}

// One deadline covers head and body together. On a timeout the bytes read so far stay in
// `received`, so a later call can complete the answer.
std::optional<RawAnswer> RawConnection::ReadAnswer(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    size_t headEnd;
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos)
        if (!ReadMore(deadline)) return std::nullopt;
    RawAnswer answer;
    answer.head = received.substr(0, headEnd + 4);
    answer.status = std::atoi(answer.head.c_str() + answer.head.find(' ') + 1);
    size_t length = 0;
    // Without this header, in either spelling, length stays 0 and the body is empty.
    for (const char* name : {"Content-Length: ", "content-length: "}) {
        size_t at = answer.head.find(name);
        if (at != std::string::npos)
            length = std::strtoul(answer.head.c_str() + at + std::strlen(name), nullptr, 10);
    }
    while (received.size() < headEnd + 4 + length)
        if (!ReadMore(deadline)) return std::nullopt;
    answer.body = received.substr(headEnd + 4, length);
    // With a 40-byte head, blank line included, and a 5-byte body, 45 bytes go; a pipelined answer
    // behind them stays.
    received.erase(0, headEnd + 4 + length);
    return answer;
}

bool RawConnection::ClosedWithin(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        int left = int(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count());
        // Waits at least 1 ms, since poll takes a negative time as no limit.
        if (::poll(&wait, 1, std::max(left, 1)) <= 0) continue;
        char bytes[16 * 1024];
        if (::recv(fd, bytes, sizeof bytes, 0) <= 0) return true;
    }
    return false;
}

} // namespace dc::server
