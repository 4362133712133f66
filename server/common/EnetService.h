#pragma once

#include "wire/Codec.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetEvent ENetEvent;

namespace dc::server {

// One connection of an EnetService: host index, peer slot and a generation that changes whenever
// the slot is reused, so a message addressed to a departed client never reaches its successor.
struct PeerRef {
    uint16_t host = 0;
    uint16_t slot = 0;
    uint32_t generation = 0;

    uint64_t key() const { return (uint64_t(host) << 48) | (uint64_t(slot) << 32) | generation; }
    bool operator==(const PeerRef&) const = default;
};

using SharedBytes = std::shared_ptr<const wire::Bytes>;

// What a service built on EnetService does with its connections. Called on the host threads,
// several at once: implementations lock their own state.
class EnetHandler {
public:
    virtual ~EnetHandler() = default;
    virtual void OnConnected(PeerRef peer) = 0;
    virtual void OnMessage(PeerRef peer, std::span<const uint8_t> bytes) = 0;
    virtual void OnDisconnected(PeerRef peer) = 0;
};

struct EnetServiceOptions {
    std::string bindAddress = "127.0.0.1";
    uint16_t port = 0; // 0: chosen by the OS
    int hosts = 3;     // at least; each ENet host holds at most 4,095 peers; all share the one port
    int peersPerHost = 4095;
    uint32_t peerTimeoutMs = 10000; // a peer that stops answering is dropped after this
    double maxMessagesPerSecond = 100;
    double messageBurst = 200;
    size_t maxMessageBytes = 8 * 1024;
    // Each host's loop rests this long after a pass, so that under load one pass over its peers
    // serves many packets; it bounds the added latency.
    int minCycleUs = 500;
    // Event-loop threads; 0: one per host, at most one per CPU the process may run on. Fewer
    // loops than hosts suit a server held to fewer cores than hosts: the hosts of one loop hand
    // packets to each other directly, with no thread switch. The hosts are rounded up to a
    // multiple of the loops, so that each loop serves as many.
    int loops = 0;
    // A peer that has not authenticated this long after connecting is dropped, and one address
    // holds at most this many unauthenticated peers (further ones are refused at once), so that
    // idle connections cannot fill the peer slots.
    uint32_t authenticationTimeoutMs = 5000;
    int unauthenticatedPerAddress = 64;
    // What one peer may hold in messages still being reassembled from fragments.
    size_t maxWaitingBytes = 2 * 64 * 1024;
};

// A UDP port served by several ENet hosts, each served by an event-loop thread. The sockets share the port
// (SO_REUSEPORT), so the kernel spreads clients over the hosts while every client is given the
// same address. Per-peer limits (rate, size) are applied here, each refusal answered with
// OperationFailed and its reason.
class EnetService {
public:
    EnetService();
    ~EnetService();
    EnetService(const EnetService&) = delete;
    EnetService& operator=(const EnetService&) = delete;

    // Binds and starts the host threads; returns the port, or 0 when the port could not be bound.
    uint16_t Start(const EnetServiceOptions& options, EnetHandler& handler);
    // Disconnects every peer, stops the threads. Safe to call twice.
    void Stop();

    // From any thread. Queued in order per peer; a stale PeerRef is ignored.
    void Send(PeerRef peer, const SharedBytes& bytes);
    void Send(std::span<const PeerRef> peers, const SharedBytes& bytes);
    // Sends Disconnecting{reason, message}, then ends the connection once it is delivered.
    void Disconnect(PeerRef peer, uint8_t reason, const std::string& message);
    // The peer proved who it is: it is no longer dropped for not authenticating. From any thread.
    void MarkAuthenticated(PeerRef peer);

    uint16_t port() const { return port_; }
    size_t connectedPeers() const { return connected_.load(); }

private:
    struct Host;
    struct Loop;
    void Run(Loop& loop);
    void Dispatch(Host& host, ENetEvent& event);
    // Whether the calling thread is the event loop that serves this host.
    bool OnLoopOf(const Host& host) const;
    // The ENet peer of a connection still open, or nullptr. On the host's loop only.
    static ENetPeer* LivePeer(Host& host, PeerRef peer);
    void Deliver(Host& host, PeerRef peer, const SharedBytes& bytes, uint8_t disconnectReason);
    // Carries out what other threads handed to this loop; true when there was something.
    bool DeliverInbox(Loop& loop);
    void HandleReceive(Host& host, ENetPeer* peer, std::span<const uint8_t> bytes);
    void Authenticated(Host& host, PeerRef peer);
    // Places of unauthenticated peers per address.
    bool TakeUnauthenticatedPlace(uint32_t address);
    void FreeUnauthenticatedPlace(Host& host, uint16_t slot);
    void DropUnauthenticated(Host& host, double now);
    static bool HasInFlight(const Host& host);
    // How long the loop may sleep on its sockets after a pass (`worked`: the pass handled something).
    int WaitMs(const Loop& loop, bool worked) const;

    EnetServiceOptions options_;
    EnetHandler* handler_ = nullptr;
    std::vector<std::unique_ptr<Host>> hosts_;
    std::vector<std::unique_ptr<Loop>> loops_;
    std::atomic<bool> running_{false};
    std::atomic<size_t> connected_{0};
    std::mutex unauthenticatedMutex_;
    std::unordered_map<uint32_t, int> unauthenticatedByAddress_;
    uint16_t port_ = 0;
};

} // namespace dc::server
