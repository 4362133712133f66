#pragma once

#include <chrono>
#include <cstddef>

namespace dc::server {

// What one connection may take of an HTTP service. Every wait has a deadline, so a slow client
// costs a socket and a few kilobytes, never a thread.
struct HttpLimits {
    // Threads that serve every connection; 0 = two per CPU the process may use.
    int threads = 0;
    // Threads for the handlers that may wait (HttpRoutes::PostWaiting).
    int waitingThreads = 4;
    size_t maxBodyBytes = 64 * 1024; // however the body is framed
    size_t maxHeadBytes = 16 * 1024;
    std::chrono::milliseconds idleTimeout{5000};    // for the first byte of a (next) request
    std::chrono::milliseconds headDeadline{10000};  // from that byte to the end of the head
    std::chrono::milliseconds bodyDeadline{10000};  // from the end of the head to the end of the body
    std::chrono::milliseconds writeDeadline{10000}; // for each piece of an answer
    // A "429 Too Many Requests" is held back this long, so a client that hammers a limit gets
    // one answer per connection in that time instead of as many as the server can write.
    std::chrono::milliseconds refusalDelay{1000};
    // Open connections per client address and in all; when a cap is reached, the longest-idle
    // connection (of that address, or of any) is closed for the new one, else the new one is.
    int connectionsPerAddress = 256;
    int maxConnections = 10000;
};

} // namespace dc::server
