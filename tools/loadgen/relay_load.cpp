#include "tools/loadgen/relay_load.h"

#include "server/relay/RelayServer.h"
#include "tools/loadgen/relay_stats.h"
#include "wire/EnetTransport.h"
#include "wire/RelayMessages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <enet/enet.h>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dc::loadgen {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPlayersPerRoom = 4;
constexpr uint8_t kLoadEventCode = 1;
// ENet's timers (resends, pings, time-outs) want every host serviced this often.
constexpr int64_t kFullServiceNs = 10'000'000;
// A worker whose sockets were quiet this long sleeps until the next thing it has to do.
constexpr int64_t kQuietNs = 200'000;
// Of SimClient::Phase, for the failure counts.
constexpr const char* kPhaseNames[] = {"arriving", "connecting", "authenticating", "ready",
                                       "joining",  "in room",    "failed"};

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

std::string RoomName(int room) {
    return "load-" + std::to_string(room);
}

wire::CreateRoom CreateRequest(const std::string& name) {
    wire::CreateRoom create;
    create.name = name;
    create.options.maxPlayers = kPlayersPerRoom;
    return create;
}

// What every worker reads to know which step of the run it is in.
struct Run {
    RelayLoadOptions options;
    std::vector<ENetAddress> servers;        // the nodes; room r's clients start on node r mod N
    std::vector<std::atomic<bool>> roomMade; // its creator is in: the others may join
    std::atomic<int> joined{0};
    std::atomic<int> failures{0};
    std::mutex failureMutex;
    std::string firstFailure;                // why the first client failed
    std::map<std::string, int> failureKinds; // step and why → clients
    std::atomic<int64_t> startNs{0};         // set once every client is in its room
    std::atomic<bool> stop{false};
    int clients = 0;
    // Many sockets, so that the relay's hosts share the clients evenly; up to 16 a socket in big
    // runs, as fewer sockets cost the clients less, and two sockets of one address stay well below
    // the relay's 64 newcomers per address.
    size_t peersPerSocket = 8;
    int workers = 1;
};

struct SimClient {
    enum class Phase { Arriving, Connecting, Authenticating, Ready, Joining, InRoom, Failed };
    int index = 0;
    int room = 0;
    bool creator = false;
    ENetPeer* peer = nullptr;
    size_t host = 0;
    Phase phase = Phase::Arriving;
    bool redirected = false;
    std::optional<wire::Redirect> resend; // to send once the node it was sent to knows it
    int64_t connectNs = 0;                // when the current connection was asked for
    int64_t nextSendNs = 0;
    uint32_t nextSeq = 0;
    std::vector<std::pair<int32_t, int64_t>> lastSeqBySender; // actor → last sequence seen
};

// Counted by one worker; the two counters are read by the main thread while the run drains.
struct WorkerTotals {
    std::atomic<uint64_t> sent{0};
    std::atomic<uint64_t> delivered{0};
    std::atomic<uint64_t> slow{0}; // delivered after more than 10 ms
    uint64_t outOfOrder = 0;
    LatencyHistogram latency;
};

class Worker {
public:
    Worker(Run& run, int firstClient, int clientCount) : run_(run) {
        for (int i = 0; i < clientCount; ++i) {
            SimClient client;
            client.index = firstClient + i;
            client.room = client.index / kPlayersPerRoom;
            client.creator = client.index % kPlayersPerRoom == 0;
            clients_.push_back(std::move(client));
        }
    }
    ~Worker() {
        for (ENetHost* host : hosts_)
            enet_host_destroy(host);
    }

    void Main() {
        OpenSockets();
        lastAdvanceNs_ = NowNs();
        // The thread sleeps until a socket has something, a send is due or ENet's timers need a
        // service, but only once its sockets have been quiet a while: under load it keeps
        // looking, as every datagram sent to a sleeping thread costs its sender a wake-up (on
        // loopback, the relay's), which a client on a device of its own would not.
        int epoll = epoll_create1(EPOLL_CLOEXEC);
        for (size_t h = 0; h < hosts_.size(); ++h) {
            epoll_event watch{};
            watch.events = EPOLLIN;
            watch.data.u64 = h;
            epoll_ctl(epoll, EPOLL_CTL_ADD, hosts_[h]->socket, &watch);
        }
        dirty_.assign(hosts_.size(), false);
        std::vector<epoll_event> ready(256);
        int64_t lastFullService = 0, lastTrafficNs = 0;
        while (!run_.stop) {
            int64_t now = NowNs();
            Advance(now);
            int64_t wake = std::min(SendDue(now), lastFullService + kFullServiceNs);
            for (size_t h : dirtyHosts_) {
                enet_host_flush(hosts_[h]);
                dirty_[h] = false;
            }
            dirtyHosts_.clear();
            now = NowNs();
            if (now >= lastFullService + kFullServiceNs) {
                for (size_t h = 0; h < hosts_.size(); ++h)
                    Service(h);
                lastFullService = now;
                wake = std::min(wake, now + kFullServiceNs);
            }
            if (nextArrival_ < clients_.size() || !readyClients_.empty())
                wake = std::min(wake, now + 1'000'000);
            timespec timeout{0, 0};
            if (wake > now && now - lastTrafficNs >= kQuietNs)
                timeout = {time_t((wake - now) / 1'000'000'000), long((wake - now) % 1'000'000'000)};
            int got = epoll_pwait2(epoll, ready.data(), int(ready.size()), &timeout, nullptr);
            if (got > 0) lastTrafficNs = NowNs();
            for (int i = 0; i < got; ++i)
                Service(size_t(ready[size_t(i)].data.u64));
        }
        close(epoll);
    }

    WorkerTotals totals;

private:
    void OpenSockets() {
        for (size_t i = 0; i < clients_.size(); i += run_.peersPerSocket) {
            // Each socket speaks from its own loopback address, as clients of their own devices
            // do, so the relay's cap on newcomers per address meets what it meets in the field.
            ENetAddress source{};
            size_t socketNumber = clients_[i].index / run_.peersPerSocket + 1;
            std::string sourceText = "127.1." + std::to_string(socketNumber / 256 % 256) + "." +
                                     std::to_string(socketNumber % 256);
            enet_address_set_host_ip(&source, sourceText.c_str());
            ENetHost* host = enet_host_create(&source, run_.peersPerSocket, wire::kChannelCount, 0, 0);
            if (host == nullptr) {
                for (size_t j = i; j < clients_.size(); ++j)
                    Fail(clients_[j], "no socket");
                break;
            }
            int size = 4 * 1024 * 1024;
            setsockopt(host->socket, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
            setsockopt(host->socket, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size);
            hosts_.push_back(host);
            for (size_t j = i; j < std::min(clients_.size(), i + run_.peersPerSocket); ++j)
                clients_[j].host = hosts_.size() - 1;
        }
    }

    void ConnectTo(SimClient& client, const ENetAddress& address) {
        client.peer = enet_host_connect(hosts_[client.host], &address, wire::kChannelCount, 0);
        if (client.peer == nullptr) return Fail(client, "no ENet peer free");
        enet_peer_timeout(client.peer, ENET_PEER_TIMEOUT_LIMIT, 15000, 30000);
        client.peer->data = &client;
        client.phase = SimClient::Phase::Connecting;
        client.connectNs = NowNs();
    }

    // The room is on another node: go there, authenticate again and ask again.
    void FollowRedirect(SimClient& client, const wire::Redirect& redirect) {
        ENetAddress address{};
        if (enet_address_set_host_ip(&address, redirect.host.c_str()) != 0)
            return Fail(client, "a redirect to " + redirect.host);
        address.port = redirect.port;
        client.peer->data = nullptr;
        enet_peer_disconnect_now(client.peer, 0);
        client.resend = redirect;
        client.redirected = true;
        ConnectTo(client, address);
    }

    // `why` is counted with the step, `detail` only told of the first failure.
    void Fail(SimClient& client, const std::string& why, const std::string& detail = "") {
        if (client.phase == SimClient::Phase::Failed) return;
        {
            std::string kind = std::string(kPhaseNames[int(client.phase)]) +
                               (client.redirected ? " after a redirect: " : ": ") + why;
            std::lock_guard lock(run_.failureMutex);
            if (run_.firstFailure.empty())
                run_.firstFailure = "client " + std::to_string(client.index) + " " + kind + detail;
            ++run_.failureKinds[kind];
        }
        client.phase = SimClient::Phase::Failed;
        ++run_.failures;
    }

    void Send(SimClient& client, const wire::Bytes& bytes) {
        if (!wire::SendBytes(client.peer, bytes) || dirty_[client.host]) return;
        dirty_[client.host] = true;
        dirtyHosts_.push_back(client.host);
    }

    // Players arrive at the join rate (this worker's share of it, in the order of their rooms),
    // as they would at a real relay: each connects, authenticates, and creates its room or,
    // once the room's creator is in, joins it. Sending starts once everyone is in.
    void Advance(int64_t now) {
        if (run_.options.joinsPerSecond > 0) {
            double share = double(run_.options.joinsPerSecond) / run_.workers;
            // At most ten milliseconds' worth at once: arrivals come evenly, not in bursts.
            joinAllowance_ = std::min(std::max(1.0, share / 100),
                                      joinAllowance_ + share * double(now - lastAdvanceNs_) / 1e9);
        }
        lastAdvanceNs_ = now;
        for (; nextArrival_ < clients_.size(); ++nextArrival_) {
            if (run_.options.joinsPerSecond > 0) {
                if (joinAllowance_ < 1) break;
                joinAllowance_ -= 1;
            }
            SimClient& client = clients_[nextArrival_];
            if (client.phase == SimClient::Phase::Arriving)
                ConnectTo(client, run_.servers[size_t(client.room) % run_.servers.size()]);
        }
        size_t waiting = 0;
        for (size_t i : readyClients_) {
            SimClient& client = clients_[i];
            if (client.phase != SimClient::Phase::Ready) continue;
            if (client.creator) {
                Send(client, wire::Encode(CreateRequest(RoomName(client.room))));
                client.phase = SimClient::Phase::Joining;
            } else if (run_.roomMade[size_t(client.room)].load()) {
                Send(client, wire::Encode(wire::JoinRoom{RoomName(client.room)}));
                client.phase = SimClient::Phase::Joining;
            } else {
                readyClients_[waiting++] = i;
            }
        }
        readyClients_.resize(waiting);
    }

    // Sends what is due and returns when the next send is. Every client sends at the same
    // interval, so in the order of their phases they stay in order: one turn through that order
    // finds every send due.
    int64_t SendDue(int64_t now) {
        constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
        int64_t start = run_.startNs.load();
        if (start == 0 || clients_.empty()) return kNever;
        int64_t end = start + int64_t(run_.options.seconds * 1e9);
        int64_t interval = int64_t(run_.options.intervalMs) * 1'000'000;
        if (sendOrder_.empty()) {
            // A random phase per client, so the sends spread over each interval.
            std::mt19937_64 random(uint64_t(clients_[0].index) + 1);
            std::uniform_int_distribution<int64_t> phase(0, interval - 1);
            for (SimClient& client : clients_)
                client.nextSendNs = start + phase(random);
            for (size_t i = 0; i < clients_.size(); ++i)
                sendOrder_.push_back(i);
            std::sort(sendOrder_.begin(), sendOrder_.end(),
                      [&](size_t a, size_t b) { return clients_[a].nextSendNs < clients_[b].nextSendNs; });
        }
        while (true) {
            SimClient& client = clients_[sendOrder_[nextSender_]];
            if (client.nextSendNs >= end) return kNever;
            if (client.nextSendNs > now) return client.nextSendNs;
            if (client.phase == SimClient::Phase::InRoom) {
                std::string content = std::to_string(client.nextSeq++) + ";" + std::to_string(NowNs());
                Send(client, wire::Encode(wire::RaiseEvent{kLoadEventCode, wire::Value(std::move(content))}));
                ++totals.sent;
            }
            client.nextSendNs += interval;
            nextSender_ = (nextSender_ + 1) % sendOrder_.size();
        }
    }

    void Service(size_t h) {
        ENetEvent event;
        while (enet_host_service(hosts_[h], &event, 0) > 0) {
            auto* client = static_cast<SimClient*>(event.peer->data);
            if (client == nullptr) {
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
                continue;
            }
            switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                const std::string id = "load" + std::to_string(client->index);
                Send(*client, AuthenticateMessage(run_.options.tokenKey, run_.options.appId, id, id));
                client->phase = SimClient::Phase::Authenticating;
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE:
                Receive(*client, {event.packet->data, event.packet->dataLength});
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                Fail(*client, "disconnected (reason " + std::to_string(event.data) + ")",
                     " from port " + std::to_string(event.peer->address.port) + " " +
                         std::to_string((NowNs() - client->connectNs) / 1'000'000) + " ms after connecting");
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
            }
        }
    }

    void Receive(SimClient& client, std::span<const uint8_t> bytes) {
        int64_t now = NowNs();
        auto decoded = wire::Decode<wire::RelayServerMessage>(bytes);
        if (!decoded.message) return Fail(client, "a bad message: " + decoded.error);
        if (auto* event = std::get_if<wire::EventReceived>(&*decoded.message)) {
            if (!event->content.isString()) return;
            const std::string& text = event->content.asString();
            size_t split = text.find(';');
            int64_t seq = std::stoll(text.substr(0, split));
            const int64_t latency = now - std::stoll(text.substr(split + 1));
            totals.latency.Add(latency);
            if (latency > 10'000'000) ++totals.slow;
            ++totals.delivered;
            for (auto& [actor, last] : client.lastSeqBySender) {
                if (actor != event->senderActorNumber) continue;
                if (seq != last + 1) ++totals.outOfOrder;
                last = std::max(last, seq);
                return;
            }
            if (seq != 0) ++totals.outOfOrder;
            client.lastSeqBySender.emplace_back(event->senderActorNumber, seq);
        } else if (auto* redirect = std::get_if<wire::Redirect>(&*decoded.message)) {
            FollowRedirect(client, *redirect);
        } else if (std::holds_alternative<wire::Authenticated>(*decoded.message)) {
            if (client.resend) {
                Send(client, client.resend->operation == wire::CreateRoom::kType
                                 ? wire::Encode(CreateRequest(client.resend->room))
                                 : wire::Encode(wire::JoinRoom{client.resend->room}));
                client.resend.reset();
                client.phase = SimClient::Phase::Joining;
                return;
            }
            client.phase = SimClient::Phase::Ready;
            readyClients_.push_back(size_t(&client - clients_.data()));
        } else if (std::holds_alternative<wire::JoinedRoom>(*decoded.message)) {
            client.phase = SimClient::Phase::InRoom;
            if (client.creator) run_.roomMade[size_t(client.room)] = true;
            ++run_.joined;
        } else if (auto* failed = std::get_if<wire::OperationFailed>(&*decoded.message)) {
            Fail(client, "refused: " + failed->message);
        } else if (auto* ending = std::get_if<wire::Disconnecting>(&*decoded.message)) {
            Fail(client, "ended: " + ending->message);
        }
    }

    Run& run_;
    std::vector<SimClient> clients_;
    std::vector<ENetHost*> hosts_;
    std::vector<bool> dirty_; // hosts with sends not yet flushed, also listed:
    std::vector<size_t> dirtyHosts_;
    std::vector<size_t> readyClients_; // authenticated, their room not asked for yet
    std::vector<size_t> sendOrder_;    // the clients by the phase of their sends
    size_t nextSender_ = 0;
    size_t nextArrival_ = 0; // the next client to connect
    double joinAllowance_ = 0;
    int64_t lastAdvanceNs_ = 0;
};

bool WaitFor(const std::function<bool()>& done, double seconds) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

RelayLoadResult RunRelayLoad(const RelayLoadOptions& options) {
    RelayLoadResult result;
    wire::EnsureEnetInitialized();
    Run run;
    run.options = options;
    run.clients = options.rooms * kPlayersPerRoom;
    run.roomMade = std::vector<std::atomic<bool>>(size_t(options.rooms));
    run.peersPerSocket = size_t(std::clamp(run.clients / 1000, 8, 16));
    result.rooms = options.rooms;
    result.clients = run.clients;
    result.seconds = options.seconds;
    run.options.tokenKey = TokenKeyOrEnvironment(run.options.tokenKey);

    std::unique_ptr<server::RelayServer> ownServer;
    if (options.server.empty()) {
        if (run.options.tokenKey.empty()) run.options.tokenKey = "loadgen-relay-key";
        server::RelayServerOptions serverOptions;
        serverOptions.tokenKey = run.options.tokenKey;
        serverOptions.appId = options.appId;
        serverOptions.transport.hosts = std::max(serverOptions.transport.hosts, run.clients / 3500 + 1);
        serverOptions.transport.loops = options.serverLoops;
        // The relay's threads inherit this thread's CPUs at their start.
        if (!options.serverCpus.empty() && !PinThisThread(ParseCpuList(options.serverCpus))) {
            result.error = "cannot pin the relay to CPUs " + options.serverCpus;
            return result;
        }
        ownServer = std::make_unique<server::RelayServer>();
        uint16_t port = ownServer->Start(serverOptions);
        if (port == 0) {
            result.error = "cannot start a relay";
            return result;
        }
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        run.servers.push_back(address);
    } else if (!ParseServers(options.server, run.servers)) {
        result.error = "cannot resolve " + options.server;
        return result;
    } else if (run.options.tokenKey.empty()) {
        result.error = "the relay's token key is needed (--token-key or DC_RELAY_TOKEN_KEY)";
        return result;
    }
    std::vector<int> loadCpus = ParseCpuList(options.loadCpus);
    if (options.loadCpus.empty() && !options.serverCpus.empty()) {
        // The clients get every CPU the relay does not have.
        std::vector<int> serverCpus = ParseCpuList(options.serverCpus);
        for (int cpu = 0; cpu < int(std::thread::hardware_concurrency()); ++cpu)
            if (std::find(serverCpus.begin(), serverCpus.end(), cpu) == serverCpus.end())
                loadCpus.push_back(cpu);
        PinThisThread(loadCpus);
    } else if (!options.loadCpus.empty() && !PinThisThread(loadCpus)) {
        result.error = "cannot pin the load to CPUs " + options.loadCpus;
        return result;
    }

    ProcessSample before = SampleProcesses(options.serverPids);
    int workerCount = options.workers > 0 ? options.workers
                      : !loadCpus.empty() ? int(loadCpus.size())
                                          : int(std::max(1u, std::thread::hardware_concurrency() - 1));
    workerCount = std::max(1, std::min(workerCount, run.clients));
    run.workers = workerCount;
    std::vector<std::unique_ptr<Worker>> workers;
    for (int w = 0; w < workerCount; ++w) {
        int first = run.clients * w / workerCount, last = run.clients * (w + 1) / workerCount;
        workers.push_back(std::make_unique<Worker>(run, first, last - first));
    }
    std::vector<std::thread> threads;
    for (auto& worker : workers)
        threads.emplace_back([&worker] { worker->Main(); });

    const auto setupStart = Clock::now();
    double setupSeconds = 30 + run.clients / 500.0;
    // Every client settles, in its room or failed, so that the failures are all counted.
    WaitFor([&] { return run.joined.load() + run.failures.load() == run.clients; }, setupSeconds);
    bool ready = run.joined.load() == run.clients;
    ProcessSample atStart = SampleProcesses(options.serverPids);
    ProcessSample ownAtStart = SampleProcess(int(getpid()));
    auto totals = [&] {
        std::tuple<uint64_t, uint64_t, uint64_t> sentDeliveredSlow;
        for (auto& worker : workers) {
            std::get<0>(sentDeliveredSlow) += worker->totals.sent.load();
            std::get<1>(sentDeliveredSlow) += worker->totals.delivered.load();
            std::get<2>(sentDeliveredSlow) += worker->totals.slow.load();
        }
        return sentDeliveredSlow;
    };
    if (ready) {
        std::fprintf(stderr, "relay load: %d clients in their rooms after %.1f s; sending\n", run.clients,
                     std::chrono::duration<double>(Clock::now() - setupStart).count());
        int64_t start = NowNs() + 200'000'000;
        run.startNs = start;
        // A line a second, so that a stall shows when it came.
        const auto begin = Clock::time_point(std::chrono::nanoseconds(start));
        for (int second = 1; second <= int(std::ceil(options.seconds)); ++second) {
            std::this_thread::sleep_until(
                begin + std::chrono::duration<double>(std::min(double(second), options.seconds)));
            auto [sent, got, slow] = totals();
            std::fprintf(stderr, "relay load: %d s: sent %llu, delivered %llu, %llu of them after 10 ms\n",
                         second, (unsigned long long)sent, (unsigned long long)got, (unsigned long long)slow);
        }
    } else {
        result.error = "only " + std::to_string(run.joined.load()) + " of " + std::to_string(run.clients) +
                       " clients reached their rooms";
    }
    ProcessSample atEnd = SampleProcesses(options.serverPids);
    ProcessSample ownAtEnd = SampleProcess(int(getpid()));
    if (ready) result.loadCpuPct = 100.0 * (ownAtEnd.cpuSeconds - ownAtStart.cpuSeconds) / options.seconds;
    auto delivered = [&] {
        auto [sent, got, slow] = totals();
        return got >= sent * (kPlayersPerRoom - 1);
    };
    if (ready) WaitFor(delivered, options.drainSeconds);
    run.stop = true;
    for (auto& thread : threads)
        thread.join();

    LatencyHistogram latency;
    uint64_t outOfOrder = 0;
    for (auto& worker : workers) {
        result.sent += worker->totals.sent;
        result.delivered += worker->totals.delivered;
        outOfOrder += worker->totals.outOfOrder;
        latency.Merge(worker->totals.latency);
    }
    uint64_t expected = result.sent * (kPlayersPerRoom - 1);
    result.lostOrOutOfOrder = (expected > result.delivered ? expected - result.delivered : 0) + outOfOrder;
    result.p50Ms = latency.QuantileMs(0.50);
    result.p99Ms = latency.QuantileMs(0.99);
    result.maxMs = latency.maxMs();
    result.joinFailures = run.failures.load();
    result.failureKinds = run.failureKinds;
    if (!result.error.empty() && !run.firstFailure.empty())
        result.error += "; first failure: " + run.firstFailure;
    if (before.ok && atStart.ok && atEnd.ok) {
        result.serverCpuPct = 100.0 * (atEnd.cpuSeconds - atStart.cpuSeconds) / options.seconds;
        result.serverRssMb = atEnd.rssMb;
        result.serverKbPerClient = (atStart.rssMb - before.rssMb) * 1024.0 / run.clients;
    }
    return result;
}

} // namespace dc::loadgen
