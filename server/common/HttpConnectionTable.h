#pragma once

#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace dc::server {

class HttpConnection;

// The open connections of one service by client address, with the idle ones in the order they
// became idle, so that a cap can make room by closing the longest-idle one. Thread-safe.
class HttpConnectionTable {
public:
    HttpConnectionTable(int perAddress, int total) : perAddress(perAddress), maxTotal(total) {}

    // Counts a new connection in, closing an idle one when a cap is reached; false (and nothing
    // counted) when there is no room.
    bool Admit(HttpConnection* connection, const std::string& address);
    void Leave(HttpConnection* connection, const std::string& address);
    void SetIdle(HttpConnection* connection, const std::string& address, bool idle);
    void CloseAll();
    int open();
    int idleCount();

private:
    struct Address {
        int count = 0;
        std::list<HttpConnection*> idle;
    };
    struct Idle {
        std::list<HttpConnection*>::iterator inAddress, inAll;
    };

    // Both with the mutex held.
    void CloseIdle(HttpConnection* connection, Address& address);
    void ForgetIdle(HttpConnection* connection, Address& address);

    const int perAddress, maxTotal;
    std::mutex mutex;
    std::unordered_map<std::string, Address> addresses;
    std::list<HttpConnection*> idle; // longest idle first
    std::unordered_map<HttpConnection*, Idle> idleEntries;
    std::unordered_set<HttpConnection*> all;
};

} // namespace dc::server
