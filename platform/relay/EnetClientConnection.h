#pragma once

#include "wire/Codec.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace dc {

class Wakeups;

// One client connection to an ENet server (relay or chat), polled by its owner once per frame.
// Its socket wakes the world it was connected in when a datagram arrives while the world's loop
// sleeps between frames. While the application is paused a helper thread keeps the connection answering, and
// ends it when the pause outlasts the background timeout; whatever arrives meanwhile waits for Poll.
class EnetClientConnection {
public:
    enum class EndKind {
        Requested,      // Disconnect was called
        Lost,           // the server ended it or stopped answering
        NeverConnected, // the server could not be reached
        Background,     // paused longer than the background timeout
    };
    struct Incoming {
        enum class Kind { Connected, Message, Disconnected } kind = Kind::Message;
        wire::Bytes bytes;
        EndKind end = EndKind::Lost;
    };

    EnetClientConnection() = default;
    ~EnetClientConnection();
    EnetClientConnection(const EnetClientConnection&) = delete;
    EnetClientConnection& operator=(const EnetClientConnection&) = delete;

    // Starts connecting, ending a connection still open at once and without a notice; the
    // Connected notice comes from a later Poll. False when no host could be made or the address
    // does not resolve.
    bool Connect(const std::string& server, uint16_t port, uint32_t timeoutMs = 10000);
    // Ends the connection politely; the Disconnected notice comes from a later Poll.
    void Disconnect();
    bool Send(const wire::Bytes& bytes);
    // Puts every queued message on the wire now.
    void Flush();
    // Moves the connection on and returns what arrived since the last call.
    std::vector<Incoming> Poll();
    // Paused: flushes at once and starts the background clock (seconds, 0.2 to 300).
    void SetPaused(bool paused, double backgroundTimeoutSeconds);

    bool active() const { return peer_ != nullptr; }

private:
    void ServiceLocked(int timeoutMs);
    void KeepAlive(double timeoutSeconds);
    void StopKeepAlive();
    void Close();
    // Keeps the world's wake-ups watching the socket of the current host, and only that one.
    void FollowSocket();

    std::mutex mutex_; // the ENet host, the peer and the pending list
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
    bool disconnectRequested_ = false;
    std::vector<Incoming> pending_;

    std::thread keepAlive_;
    std::condition_variable wake_;
    bool paused_ = false;

    Wakeups* wakeups_ = nullptr; // of the world that connected
    int watchedFd_ = -1;
};

} // namespace dc
