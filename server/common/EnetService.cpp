#include "server/common/EnetService.h"

#include "wire/EnetTransport.h"
#include "wire/SessionMessages.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <deque>
#include <enet/enet.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dc::server {

namespace {

constexpr int kSocketBufferBytes = 8 * 1024 * 1024;
// A loop whose peers have nothing in flight sleeps on its sockets this long at most: a peer that
// is silent this long is pinged when the loop wakes, which keeps dead peers found.
constexpr int kIdleWaitMs = 1000;
// While a peer has something in flight (unacknowledged, queued or a disconnection under way),
// ENet's resend and time-out timers need the loop soon.
constexpr int kInFlightWaitMs = 10;
constexpr int kMaxReceiveRounds = 16;
constexpr size_t kBusyCycleEvents = 64;

thread_local const EnetService* tService = nullptr;
thread_local int tLoop = -1;

double NowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A UDP socket on address:port that other sockets of this process may share.
int OpenSharedSocket(const std::string& address, uint16_t port, uint16_t& boundPort) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    // ENet never sends a datagram above its MTU, so "don't fragment" costs nothing and spares the
    // kernel an IP id per packet.
    int doNotFragment = IP_PMTUDISC_DO;
    setsockopt(fd, IPPROTO_IP, IP_MTU_DISCOVER, &doNotFragment, sizeof doNotFragment);
    int size = kSocketBufferBytes;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0)
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &sin.sin_addr) != 1 ||
        bind(fd, (sockaddr*)&sin, sizeof sin) != 0) {
        close(fd);
        return -1;
    }
    socklen_t length = sizeof sin;
    getsockname(fd, (sockaddr*)&sin, &length);
    boundPort = ntohs(sin.sin_port);
    return fd;
}

// On a server held to one core, three loops cost it about 15% more CPU than one and raised
// its p99 sixfold, from the thread switches and the packets posted between loops.
int UsableCpus() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

// One reliable ENet packet for every receiver of the same bytes on one loop (ENet counts its
// references): it spares a copy and two allocations per receiver of a room event or a presence
// notice. Used within one pass of the loop, before ENet next services the host.
class SharedPacket {
public:
    explicit SharedPacket(const SharedBytes& bytes) : bytes_(bytes.get()) {}
    ~SharedPacket() {
        if (packet_ != nullptr && packet_->referenceCount == 0) enet_packet_destroy(packet_);
    }
    SharedPacket(const SharedPacket&) = delete;
    SharedPacket& operator=(const SharedPacket&) = delete;

    const wire::Bytes* bytes() const { return bytes_; }
    void SendTo(ENetPeer* peer) {
        if (packet_ == nullptr)
            packet_ = enet_packet_create(bytes_->data(), bytes_->size(), ENET_PACKET_FLAG_RELIABLE);
        if (packet_ != nullptr) enet_peer_send(peer, wire::kChannel, packet_);
    }

private:
    const wire::Bytes* bytes_;
    ENetPacket* packet_ = nullptr;
};

} // namespace

struct EnetService::Host {
    struct Slot {
        uint32_t generation = 0;
        bool connected = false;
        bool closing = false;
        double tokens = 0;
        double lastRefill = 0;
        double lastRefusal = -1e9;
        bool unauthenticated = false; // holds a place of its address until it authenticates
        uint32_t address = 0;
    };
    // Unauthenticated peers in the order they connected, so their deadlines come in order.
    struct Newcomer {
        uint16_t slot = 0;
        uint32_t generation = 0;
        double deadline = 0;
    };

    uint16_t index = 0;
    size_t loop = 0; // the event loop that owns this host
    ENetHost* enet = nullptr;
    std::vector<Slot> slots;
    std::deque<Newcomer> newcomers;

    ~Host() {
        if (enet != nullptr) enet_host_destroy(enet);
    }
};

// One thread serving some of the hosts; other threads hand it commands through its inbox.
struct EnetService::Loop {
    struct Command {
        PeerRef peer;
        SharedBytes bytes;
        uint8_t disconnectReason = 0;
        bool disconnect = false;
        bool authenticated = false;
    };

    size_t index = 0;
    std::vector<Host*> hosts;
    int wakeFd = -1;
    std::thread thread;
    std::mutex inboxMutex;
    std::vector<Command> inbox;
    std::vector<Command> delivering; // the inbox taken by the loop's thread

    ~Loop() {
        if (wakeFd >= 0) close(wakeFd);
    }
    void Post(Command command) { Post(std::span<Command>(&command, 1)); }
    void Post(std::span<Command> commands) {
        bool wasEmpty;
        {
            std::lock_guard lock(inboxMutex);
            wasEmpty = inbox.empty();
            inbox.insert(inbox.end(), std::make_move_iterator(commands.begin()),
                         std::make_move_iterator(commands.end()));
        }
        if (wasEmpty) Wake();
    }
    void Wake() {
        uint64_t one = 1;
        [[maybe_unused]] auto written = write(wakeFd, &one, sizeof one);
    }
};

EnetService::EnetService() = default;

EnetService::~EnetService() {
    Stop();
}

uint16_t EnetService::Start(const EnetServiceOptions& options, EnetHandler& handler) {
    wire::EnsureEnetInitialized();
    options_ = options;
    handler_ = &handler;
    uint16_t port = options.port;
    const int loops = std::min(options.loops > 0 ? options.loops : UsableCpus(), options.hosts);
    // Every loop serves as many hosts as the others: a loop with one host more than the rest
    // would carry its share again and saturate first (8 hosts on 6 loops held two sockets
    // megabytes behind while the other loops idled). The kernel spreads clients over the sockets.
    const int hosts = (options.hosts + loops - 1) / loops * loops;
    for (int i = 0; i < hosts; ++i) {
        auto host = std::make_unique<Host>();
        host->index = static_cast<uint16_t>(i);
        int fd = OpenSharedSocket(options.bindAddress, port, port);
        if (fd < 0) {
            hosts_.clear();
            return 0;
        }
        // The host is created unbound and then given the shared socket in place of its own.
        host->enet = enet_host_create(nullptr, options.peersPerHost, wire::kChannelCount, 0, 0);
        if (host->enet == nullptr) {
            close(fd);
            hosts_.clear();
            return 0;
        }
        enet_socket_destroy(host->enet->socket);
        host->enet->socket = fd;
        enet_address_set_host_ip(&host->enet->address, options.bindAddress.c_str());
        host->enet->address.port = port;
        host->enet->maximumPacketSize = wire::kMaxPacketSize;
        host->enet->maximumWaitingData = options.maxWaitingBytes;
        host->slots.resize(options.peersPerHost);
        hosts_.push_back(std::move(host));
    }
    for (int i = 0; i < loops; ++i) {
        auto loop = std::make_unique<Loop>();
        loop->index = size_t(i);
        loop->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        loops_.push_back(std::move(loop));
    }
    for (auto& host : hosts_) {
        host->loop = host->index % loops_.size();
        loops_[host->loop]->hosts.push_back(host.get());
    }
    port_ = port;
    running_ = true;
    for (auto& loop : loops_)
        loop->thread = std::thread([this, l = loop.get()] { Run(*l); });
    return port_;
}

void EnetService::Stop() {
    if (!running_.exchange(false)) return;
    for (auto& loop : loops_)
        loop->Wake();
    for (auto& loop : loops_)
        if (loop->thread.joinable()) loop->thread.join();
    loops_.clear();
    hosts_.clear();
    connected_ = 0;
    unauthenticatedByAddress_.clear();
}

bool EnetService::OnLoopOf(const Host& host) const {
    return tService == this && tLoop == int(host.loop);
}

void EnetService::Send(PeerRef peer, const SharedBytes& bytes) {
    Send(std::span<const PeerRef>(&peer, 1), bytes);
}

void EnetService::Send(std::span<const PeerRef> peers, const SharedBytes& bytes) {
    if (bytes == nullptr || bytes->empty()) return;
    // Receivers served by other loops are handed to each loop in one batch: one lock and one
    // wake-up per loop rather than per receiver.
    thread_local std::vector<std::vector<Loop::Command>> elsewhere;
    elsewhere.resize(loops_.size());
    SharedPacket packet(bytes);
    for (const PeerRef& peer : peers) {
        if (peer.host >= hosts_.size()) continue;
        Host& host = *hosts_[peer.host];
        if (!OnLoopOf(host)) {
            elsewhere[host.loop].push_back({peer, bytes, 0, false});
            continue;
        }
        if (ENetPeer* enetPeer = LivePeer(host, peer)) packet.SendTo(enetPeer);
    }
    for (size_t loop = 0; loop < loops_.size(); ++loop) {
        if (elsewhere[loop].empty()) continue;
        loops_[loop]->Post(elsewhere[loop]);
        elsewhere[loop].clear();
    }
}

void EnetService::Disconnect(PeerRef peer, uint8_t reason, const std::string& message) {
    if (peer.host >= hosts_.size()) return;
    auto bytes = std::make_shared<const wire::Bytes>(wire::Encode(wire::Disconnecting{reason, message}));
    Host& host = *hosts_[peer.host];
    if (OnLoopOf(host)) {
        Deliver(host, peer, bytes, reason);
        return;
    }
    loops_[host.loop]->Post({peer, bytes, reason, true});
}

void EnetService::MarkAuthenticated(PeerRef peer) {
    if (peer.host >= hosts_.size()) return;
    Host& host = *hosts_[peer.host];
    if (OnLoopOf(host)) return Authenticated(host, peer);
    Loop::Command command{peer, nullptr, 0, false};
    command.authenticated = true;
    loops_[host.loop]->Post(std::move(command));
}

void EnetService::Authenticated(Host& host, PeerRef peer) {
    if (LivePeer(host, peer) != nullptr) FreeUnauthenticatedPlace(host, peer.slot);
}

bool EnetService::TakeUnauthenticatedPlace(uint32_t address) {
    std::lock_guard lock(unauthenticatedMutex_);
    int& taken = unauthenticatedByAddress_[address];
    if (taken >= options_.unauthenticatedPerAddress) return false;
    ++taken;
    return true;
}

void EnetService::FreeUnauthenticatedPlace(Host& host, uint16_t slotIndex) {
    Host::Slot& slot = host.slots[slotIndex];
    if (!slot.unauthenticated) return;
    slot.unauthenticated = false;
    std::lock_guard lock(unauthenticatedMutex_);
    auto found = unauthenticatedByAddress_.find(slot.address);
    if (found != unauthenticatedByAddress_.end() && --found->second <= 0)
        unauthenticatedByAddress_.erase(found);
}

// A peer that never answers a disconnection would keep its slot for the whole peer timeout;
// a newcomer that timed out gets two seconds.
void EnetService::DropUnauthenticated(Host& host, double now) {
    while (!host.newcomers.empty() && host.newcomers.front().deadline <= now) {
        Host::Newcomer newcomer = host.newcomers.front();
        host.newcomers.pop_front();
        PeerRef ref{host.index, newcomer.slot, newcomer.generation};
        ENetPeer* peer = LivePeer(host, ref);
        if (peer == nullptr || !host.slots[newcomer.slot].unauthenticated) continue;
        FreeUnauthenticatedPlace(host, newcomer.slot);
        enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, 500, 2000);
        Deliver(host, ref,
                std::make_shared<const wire::Bytes>(wire::Encode(wire::Disconnecting{
                    uint8_t(wire::DisconnectReason::NotAuthenticated), "ended: no authentication in time"})),
                uint8_t(wire::DisconnectReason::NotAuthenticated));
    }
}

// Whether any peer of the host waits for ENet's timers: a command not yet acknowledged or not yet
// sent, or a handshake or disconnection under way.
bool EnetService::HasInFlight(const Host& host) {
    for (const ENetPeer* peer = host.enet->peers; peer < host.enet->peers + host.enet->peerCount; ++peer) {
        if (peer->state == ENET_PEER_STATE_DISCONNECTED) continue;
        if (peer->state != ENET_PEER_STATE_CONNECTED || !enet_list_empty(&peer->sentReliableCommands) ||
            !enet_list_empty(&peer->outgoingCommands))
            return true;
    }
    return false;
}

int EnetService::WaitMs(const Loop& loop, bool worked) const {
    int wait = kIdleWaitMs;
    double now = NowSeconds();
    for (const Host* host : loop.hosts) {
        if (!host->newcomers.empty())
            wait =
                std::min(wait, std::max(0, int(std::ceil((host->newcomers.front().deadline - now) * 1000))));
        // A pass that did something is followed by a short wait without looking: its sends are
        // in flight. Only a pass that found nothing pays for the look over the peers.
        if (wait > kInFlightWaitMs && (worked || HasInFlight(*host))) wait = kInFlightWaitMs;
    }
    return wait;
}

ENetPeer* EnetService::LivePeer(Host& host, PeerRef peer) {
    const Host::Slot& slot = host.slots[peer.slot];
    if (!slot.connected || slot.closing || slot.generation != peer.generation) return nullptr;
    return &host.enet->peers[peer.slot];
}

void EnetService::Deliver(Host& host, PeerRef peer, const SharedBytes& bytes, uint8_t disconnectReason) {
    ENetPeer* enetPeer = LivePeer(host, peer);
    if (enetPeer == nullptr) return;
    if (bytes != nullptr) wire::SendBytes(enetPeer, *bytes);
    if (disconnectReason != 0) {
        host.slots[peer.slot].closing = true;
        enet_peer_disconnect_later(enetPeer, disconnectReason);
    }
}

bool EnetService::DeliverInbox(Loop& loop) {
    {
        std::lock_guard lock(loop.inboxMutex);
        loop.delivering.swap(loop.inbox);
    }
    // The receivers of one fan-out come one after another: they share one packet.
    std::optional<SharedPacket> packet;
    for (const auto& command : loop.delivering) {
        Host& host = *hosts_[command.peer.host];
        if (command.authenticated) {
            Authenticated(host, command.peer);
        } else if (command.disconnect) {
            Deliver(host, command.peer, command.bytes, command.disconnectReason);
        } else if (ENetPeer* enetPeer = LivePeer(host, command.peer)) {
            if (!packet || packet->bytes() != command.bytes.get()) packet.emplace(command.bytes);
            packet->SendTo(enetPeer);
        }
    }
    packet.reset();
    const bool delivered = !loop.delivering.empty();
    loop.delivering.clear();
    return delivered;
}

void EnetService::HandleReceive(Host& host, ENetPeer* peer, std::span<const uint8_t> bytes) {
    auto slotIndex = static_cast<uint16_t>(peer - host.enet->peers);
    Host::Slot& slot = host.slots[slotIndex];
    if (!slot.connected || slot.closing) return;
    PeerRef ref{host.index, slotIndex, slot.generation};

    double now = NowSeconds();
    slot.tokens = std::min(options_.messageBurst,
                           slot.tokens + (now - slot.lastRefill) * options_.maxMessagesPerSecond);
    slot.lastRefill = now;
    int32_t refusal = 0;
    std::string why;
    if (slot.tokens < 1) {
        refusal = wire::kRateLimited;
        why = "refused: more than " + std::to_string(int(options_.maxMessagesPerSecond)) +
              " messages per second";
    } else if (bytes.size() > options_.maxMessageBytes) {
        refusal = wire::kPayloadTooLarge;
        why = "refused: a message of " + std::to_string(bytes.size()) + " bytes exceeds the limit of " +
              std::to_string(options_.maxMessageBytes);
    }
    if (refusal == 0) {
        slot.tokens -= 1;
        handler_->OnMessage(ref, bytes);
        return;
    }
    // One answer per second at most, so that a flood cannot make the server flood back.
    if (now - slot.lastRefusal < 1.0) return;
    slot.lastRefusal = now;
    uint8_t operation = bytes.size() > 1 ? bytes[1] : 0;
    Deliver(host, ref,
            std::make_shared<const wire::Bytes>(wire::Encode(wire::OperationFailed{operation, refusal, why})),
            0);
}

void EnetService::Dispatch(Host& host, ENetEvent& event) {
    auto slotIndex = static_cast<uint16_t>(event.peer - host.enet->peers);
    Host::Slot& slot = host.slots[slotIndex];
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        if (!TakeUnauthenticatedPlace(event.peer->address.host)) {
            enet_peer_disconnect_now(event.peer, uint8_t(wire::DisconnectReason::NotAuthenticated));
            break;
        }
        slot = Host::Slot{slot.generation + 1, true, false, options_.messageBurst,
                          NowSeconds(),        -1e9, true,  event.peer->address.host};
        host.newcomers.push_back(
            {slotIndex, slot.generation, slot.lastRefill + options_.authenticationTimeoutMs / 1000.0});
        enet_peer_timeout(event.peer, ENET_PEER_TIMEOUT_LIMIT, options_.peerTimeoutMs / 2,
                          options_.peerTimeoutMs);
        ++connected_;
        handler_->OnConnected({host.index, slotIndex, slot.generation});
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        HandleReceive(host, event.peer, {event.packet->data, event.packet->dataLength});
        enet_packet_destroy(event.packet);
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        if (slot.connected) {
            FreeUnauthenticatedPlace(host, slotIndex);
            slot.connected = false;
            --connected_;
            handler_->OnDisconnected({host.index, slotIndex, slot.generation});
        }
        break;
    case ENET_EVENT_TYPE_NONE:
        break;
    }
}

void EnetService::Run(Loop& loop) {
    tService = this;
    tLoop = int(loop.index);
    std::vector<pollfd> fds;
    for (Host* host : loop.hosts)
        fds.push_back({host->enet->socket, POLLIN, 0});
    fds.push_back({loop.wakeFd, POLLIN, 0});
    bool worked = true;
    while (running_) {
        // Asleep until a datagram, a command from another thread, a newcomer's deadline or
        // ENet's timers need the loop.
        poll(fds.data(), fds.size(), WaitMs(loop, worked));
        if (fds.back().revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] auto got = read(loop.wakeFd, &count, sizeof count);
        }
        worked = DeliverInbox(loop);
        double now = NowSeconds();
        for (Host* host : loop.hosts)
            DropUnauthenticated(*host, now);

        // Per host: receive until the socket is empty (at most 256 datagrams a round), handle
        // every queued event, then one flush, so that each pass over the host's peers serves a
        // whole batch of packets.
        size_t handled = 0;
        bool backlog = false; // a socket still holds datagrams after its rounds
        for (Host* host : loop.hosts) {
            for (int round = 0; round < kMaxReceiveRounds; ++round) {
                // What other loops handed over meanwhile goes out with this round's sends rather
                // than after the whole pass.
                if (round > 0) DeliverInbox(loop);
                ENetEvent event;
                int got = enet_host_service(host->enet, &event, 0);
                for (; running_ && got > 0; ++handled) {
                    Dispatch(*host, event);
                    got = enet_host_check_events(host->enet, &event);
                }
                pollfd more{host->enet->socket, POLLIN, 0};
                if (poll(&more, 1, 0) != 1) break;
                backlog = backlog || round + 1 == kMaxReceiveRounds;
            }
        }
        for (Host* host : loop.hosts)
            enet_host_flush(host->enet);
        worked = worked || handled > 0;
        // Under light load a short rest lets the next pass find a batch rather than a single
        // packet; under heavy load the batches are large anyway and the loop goes straight on.
        // A socket left with datagrams after its rounds is heavy load too, whatever the events:
        // acknowledgements make none, and a loop resting then only lets the socket fill.
        if (options_.minCycleUs > 0 && handled < kBusyCycleEvents && !backlog)
            std::this_thread::sleep_for(std::chrono::microseconds(options_.minCycleUs));
    }
    for (Host* host : loop.hosts) {
        for (size_t i = 0; i < host->slots.size(); ++i)
            if (host->slots[i].connected)
                enet_peer_disconnect_now(&host->enet->peers[i],
                                         uint8_t(wire::DisconnectReason::ServerStopping));
        enet_host_flush(host->enet);
    }
    tService = nullptr;
    tLoop = -1;
}

} // namespace dc::server
