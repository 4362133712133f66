/*
 * Runs an ENet client host with a single peer and turns its events into a list of notices that
 * Poll hands to the owner. Both the owner and, during a pause, the keep-alive thread service the
 * host, so mutex_ guards it together with the peer and the list. ServiceLocked, Close and
 * FollowSocket expect the caller to hold that mutex. StopKeepAlive must be called without it,
 * because it locks the mutex itself and joins a thread that needs it.
 */
#include "platform/relay/EnetClientConnection.h"

#include "engine/core/World.h"
#include "wire/EnetTransport.h"

#include <algorithm>
#include <chrono>
#include <enet/enet.h>

namespace dc {

namespace {
constexpr int kKeepAliveStepMs = 20;
}

EnetClientConnection::~EnetClientConnection() {
    // The thread uses the members, so it has to end before they go.
    StopKeepAlive();
    std::lock_guard lock(mutex_);
    if (peer_ != nullptr && connected_) {
        enet_peer_disconnect_now(peer_, 0);
        enet_host_flush(host_);
    }
    Close();
    // watchedFd_ still holds the descriptor after Close, when the host can no longer be asked for
    // it.
    if (wakeups_ != nullptr && watchedFd_ >= 0) wakeups_->Unwatch(watchedFd_);
}

void EnetClientConnection::FollowSocket() {
    const int fd = host_ != nullptr ? int(host_->socket) : -1;
    if (fd == watchedFd_ || wakeups_ == nullptr) return;
    if (watchedFd_ >= 0) wakeups_->Unwatch(watchedFd_);
    watchedFd_ = fd;
    if (fd >= 0) wakeups_->Watch(fd);
}

// Destroying the host frees its peers too, so peer_ must be cleared with it. Notices already
// queued stay for Poll.
void EnetClientConnection::Close() {
    if (host_ != nullptr) enet_host_destroy(host_);
    host_ = nullptr;
    peer_ = nullptr;
    connected_ = false;
}

bool EnetClientConnection::Connect(const std::string& server, uint16_t port, uint32_t timeoutMs) {
    wire::EnsureEnetInitialized();
    StopKeepAlive();
    std::lock_guard lock(mutex_);
    if (peer_ != nullptr && connected_) { // a move to another server: the old one hears goodbye
        enet_peer_disconnect_now(peer_, 0);
        enet_host_flush(host_);
    }
    Close();
    // Unread notices of the old connection are dropped, so Poll can't mix them with the new one's.
    pending_.clear();
    disconnectRequested_ = false;
    ENetAddress address{};
    // A numeric address is tried first; only if that fails is the name looked up.
    if (enet_address_set_host_ip(&address, server.c_str()) != 0 &&
        enet_address_set_host(&address, server.c_str()) != 0)
        return false;
    address.port = port;
    host_ = enet_host_create(nullptr, 1, wire::kChannelCount, 0, 0);
    if (host_ == nullptr) return false;
    host_->maximumPacketSize = wire::kMaxPacketSize;
    peer_ = enet_host_connect(host_, &address, wire::kChannelCount, 0);
    if (peer_ == nullptr) {
        Close();
        return false;
    }
    // With the default of 10000 ms, ENet may give up on a silent server after 5000 ms and does so
    // by 10000 ms.
    enet_peer_timeout(peer_, ENET_PEER_TIMEOUT_LIMIT, timeoutMs / 2, timeoutMs);
    if (wakeups_ == nullptr && World::current() != nullptr) wakeups_ = &World::current()->wakeups();
    FollowSocket();
    return true;
}

void EnetClientConnection::Disconnect() {
    std::lock_guard lock(mutex_);
    if (peer_ == nullptr) return;
    disconnectRequested_ = true;
    // An open connection waits for ENet's disconnect event, which the flag marks as Requested. One
    // still connecting is closed here, so no event can follow and the notice is queued by hand.
    if (connected_) {
        enet_peer_disconnect(peer_, 0);
    } else {
        Close();
        pending_.push_back({Incoming::Kind::Disconnected, {}, EndKind::Requested});
    }
}

bool EnetClientConnection::Send(const wire::Bytes& bytes) {
    std::lock_guard lock(mutex_);
    return peer_ != nullptr && connected_ && !disconnectRequested_ && wire::SendBytes(peer_, bytes);
}

void EnetClientConnection::Flush() {
    std::lock_guard lock(mutex_);
    if (host_ != nullptr) enet_host_flush(host_);
}

void EnetClientConnection::ServiceLocked(int timeoutMs) {
    if (host_ == nullptr) return;
    ENetEvent event;
    while (host_ != nullptr && enet_host_service(host_, &event, timeoutMs) > 0) {
        // Only the first call may wait; the rest drain what is already there.
        timeoutMs = 0;
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            connected_ = true;
            pending_.push_back({Incoming::Kind::Connected, {}, EndKind::Lost});
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            // The bytes are copied because the packet is destroyed right after.
            pending_.push_back(
                {Incoming::Kind::Message,
                 wire::Bytes(event.packet->data, event.packet->data + event.packet->dataLength),
                 EndKind::Lost});
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT: {
            // Decided before Close, which clears connected_. A requested end takes precedence,
            // even if the server falls silent meanwhile.
            EndKind end = disconnectRequested_ ? EndKind::Requested
                          : !connected_        ? EndKind::NeverConnected
                                               : EndKind::Lost;
            Close();
            pending_.push_back({Incoming::Kind::Disconnected, {}, end});
            return;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
}

std::vector<EnetClientConnection::Incoming> EnetClientConnection::Poll() {
    std::lock_guard lock(mutex_);
    ServiceLocked(0);
    // Servicing may have closed the host, and its socket must then no longer be watched.
    FollowSocket();
    std::vector<Incoming> out;
    out.swap(pending_);
    return out;
}

void EnetClientConnection::SetPaused(bool paused, double backgroundTimeoutSeconds) {
    if (!paused) {
        StopKeepAlive();
        return;
    }
    Flush();
    // A repeated pause restarts the clock; assigning to a thread that is still joinable would
    // terminate the program.
    StopKeepAlive();
    {
        std::lock_guard lock(mutex_);
        if (peer_ == nullptr) return;
        // Set before the thread starts, or its loop would end at once.
        paused_ = true;
    }
    // A timeout of 0 becomes 0.2 seconds and one of 1000 becomes 300.
    double timeout = std::clamp(backgroundTimeoutSeconds, 0.2, 300.0);
    keepAlive_ = std::thread([this, timeout] { KeepAlive(timeout); });
}

void EnetClientConnection::KeepAlive(double timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    std::unique_lock lock(mutex_);
    while (paused_ && peer_ != nullptr) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // The server learns at once, so the other players see this one leave without waiting
            // for its own time-out.
            if (connected_) {
                enet_peer_disconnect_now(peer_, 0);
                enet_host_flush(host_);
            }
            Close();
            pending_.push_back({Incoming::Kind::Disconnected, {}, EndKind::Background});
            return;
        }
        ServiceLocked(0);
        // The wait releases the mutex, so the owner's calls can get in between steps.
        wake_.wait_for(lock, std::chrono::milliseconds(kKeepAliveStepMs));
    }
}

void EnetClientConnection::StopKeepAlive() {
    {
        // Clearing the flag under the mutex keeps the thread from missing the wake-up between its
        // check and its wait. The lock is released before the join so that the thread can finish.
        std::lock_guard lock(mutex_);
        paused_ = false;
    }
    wake_.notify_all();
    if (keepAlive_.joinable()) keepAlive_.join();
}

} // namespace dc
