#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace dc::server {

// One HTTP answer as it came over the wire.
struct RawAnswer {
    int status = 0;
    std::string head;
    std::string body;
};

// A plain TCP connection that writes exactly the bytes it is given: what a misbehaving client
// does (slow heads, pipelining, odd framing). For tests and the hostile load; loopback only.
class RawConnection {
public:
    // Connects to host:port, from `source` when given (another loopback address, 127.0.0.x,
    // so a test can play several clients).
    RawConnection(const std::string& host, int port, const std::string& source = "");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd >= 0; }
    bool Send(std::string_view bytes);
    // The next answer (head and a Content-Length body), or nullopt when the connection ends or
    // `timeout` passes first.
    std::optional<RawAnswer> ReadAnswer(std::chrono::milliseconds timeout);
    // True when the server closes (or resets) the connection within `timeout`; what arrives
    // before that is dropped.
    bool ClosedWithin(std::chrono::milliseconds timeout);
    // The answers and bytes received so far are dropped; true when the server has closed.
    bool Closed() { return ClosedWithin(std::chrono::milliseconds(1)); }

private:
    // Reads what is there into `received`; false at the end of the connection or on timeout.
    bool ReadMore(std::chrono::steady_clock::time_point deadline);

    int fd = -1;
    std::string received;
};

} // namespace dc::server
