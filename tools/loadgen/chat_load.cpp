/*
 * Measures how quickly a chat service tells watchers that a user went online or offline, using
 * many ENet clients against given nodes or nodes started in this process. RunChatLoad prepares the
 * nodes, divides the clients over Worker threads and moves the shared phase forward; the workers
 * poll that phase, act at random moments and count the notices that come back. A change is stamped
 * in Run::changedAt before it is sent, and the watcher's worker subtracts that stamp on arrival,
 * so latency needs all clients in one process. Histograms and CPU figures are read only after the
 * workers are joined.
 */
#include "tools/loadgen/chat_load.h"

#include "server/backend/BackendOptions.h"
#include "server/chat/ChatServer.h"
#include "server/common/Random.h"
#include "tools/loadgen/relay_stats.h"
#include "wire/ChatMessages.h"
#include "wire/EnetTransport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <enet/enet.h>
#include <linux/sock_diag.h>
#include <memory>
#include <random>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dc::loadgen {

namespace {

using Clock = std::chrono::steady_clock;

// Stands in when no token key was given and the nodes run in this process; nodes and clients both
// read it from the run's options, so they agree.
constexpr const char* kOwnNodesKey = "loadgen-chat-key";
// A few connections share each socket, so 20,000 clients fit in one process's open files; each
// socket has its own loopback address, as a device of its own would.
constexpr size_t kPeersPerSocket = 4;
constexpr int64_t kFullServiceNs = 50'000'000; // ENet's timers (pings, resends) need a regular service
// A client thread with nothing to read rests this long rather than waiting in epoll: a datagram
// that wakes a waiting thread costs its sender (the service) the wake-up, which a device on
// another machine would never cost it: about a fifth of the service's time on loopback.
constexpr auto kRest = std::chrono::microseconds(200);

// Steady and common to all threads, so a stamp written by one worker can be subtracted in another.
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// User plus system time: RUSAGE_THREAD gives the calling thread's, RUSAGE_SELF the whole
// process's.
double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Count turns the name back into an index by skipping the first character, so u17 must stay 17
// with a one-character prefix.
std::string UserId(int index) {
    return "u" + std::to_string(index);
}

// Connect: every client connects, authenticates and subscribes to its friends' presence.
// Online: every client sets its status online at a random moment. Leave: the even-numbered
// clients disconnect at random moments; the odd ones stay and see them go.
enum class Phase { Connect, Online, Leave, Done };

// Shared by the main thread and the workers. Options and nodes are complete before the first
// worker starts; after that only the atomics change. The main thread stores phaseStartNs before
// phase, so a worker that sees a new phase also sees its start.
struct Run {
    ChatLoadOptions options;
    std::vector<ENetAddress> nodes;
    std::atomic<int> connected{0};
    std::atomic<int> failures{0};
    std::atomic<Phase> phase{Phase::Connect};
    std::atomic<int64_t> phaseStartNs{0};
    // When each user last changed its presence (status sent, disconnection started).
    std::unique_ptr<std::atomic<int64_t>[]> changedAt;
};

// Moves through the states in the order listed up to Gone, or to Failed. ENet peers point at these
// objects, so they must not move in memory once connecting has begun.
struct PresenceClient {
    enum class State { Connecting, Authenticating, Connected, Online, Leaving, Gone, Failed };
    int index = 0;
    size_t host = 0;
    ENetPeer* peer = nullptr;
    State state = State::Connecting;
    int64_t actAtNs = 0; // when it goes online, then when it leaves
};

// One thread's clients with their sockets and epoll set. The constructor only fills the client
// list; Main opens the sockets on the worker's own thread, and the owner must join that thread
// before destroying the worker.
class Worker {
public:
    Worker(Run& run, int firstClient, int clientCount) : run_(run) {
        for (int i = 0; i < clientCount; ++i) {
            PresenceClient client;
            client.index = firstClient + i;
            clients_.push_back(client);
        }
    }
    ~Worker() {
        for (ENetHost* host : hosts_)
            enet_host_destroy(host);
        if (epoll_ >= 0) close(epoll_);
    }

    void Main() {
        Connect();
        Phase seen = Phase::Connect;
        int64_t lastFullService = 0;
        std::vector<epoll_event> ready(256);
        while (seen != Phase::Done) {
            const Phase phase = run_.phase.load();
            // Enter runs once for each phase change noticed here, before Act uses the moments it
            // draws. For Done it takes the closing measurements, and the loop ends after this
            // pass.
            if (phase != seen) Enter(seen = phase);
            Act(seen, NowNs());
            // Only hosts with something queued are flushed, once for all their clients. Messages
            // queued by Service further down mark their host for the next pass.
            for (size_t h = 0; h < hosts_.size(); ++h)
                if (dirty_[h]) enet_host_flush(hosts_[h]);
            std::fill(dirty_.begin(), dirty_.end(), false);

            const int got = epoll_wait(epoll_, ready.data(), int(ready.size()), 0);
            // What this pass handles arrived after the previous look: that moment bounds the
            // clients' own delay.
            arrivedAfterNs_ = lookedNs_;
            lookedNs_ = NowNs();
            for (int i = 0; i < got; ++i)
                Service(ready[size_t(i)].data.u32);
            if (got == 0) std::this_thread::sleep_for(kRest);
            // Resends and pings happen only inside ENet's service calls, so quiet sockets need one
            // too. Starting from 0 makes the first pass service every host, which sends out the
            // connection requests that Connect queued.
            if (lookedNs_ - lastFullService > kFullServiceNs) {
                lastFullService = lookedNs_;
                for (size_t h = 0; h < hosts_.size(); ++h)
                    Service(h);
            }
        }
        // Sends the disconnect at once and expects no event back, as the loop that would handle
        // one has ended.
        for (PresenceClient& client : clients_)
            if (client.state != PresenceClient::State::Gone && client.peer != nullptr)
                enet_peer_disconnect_now(client.peer, 0);
        for (ENetHost* host : hosts_)
            enet_host_flush(host);
    }

    // Read by the main thread while the worker runs.
    std::atomic<int64_t> delivered{0};
    std::atomic<int64_t> unexpected{0};
    // Read once the worker has ended.
    LatencyHistogram latency;
    // Upper bound on the part of each latency that the clients themselves added.
    LatencyHistogram clientDelay;
    // This thread's CPU time on entering the two phases; the difference leaves out connecting.
    double cpuAtOnline = 0, cpuAtDone = 0;
    int64_t datagrams = 0; // received during the two phases
    int64_t drops = 0;     // by the kernel, on this worker's sockets

private:
    void Connect() {
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        for (size_t i = 0; i < clients_.size(); i += kPeersPerSocket) {
            const size_t socketNumber = size_t(clients_[i].index) / kPeersPerSocket + 1;
            const std::string sourceText = "127.2." + std::to_string(socketNumber / 256 % 256) + "." +
                                           std::to_string(socketNumber % 256);
            ENetAddress source{};
            enet_address_set_host_ip(&source, sourceText.c_str());
            ENetHost* host = enet_host_create(&source, kPeersPerSocket, wire::kChannelCount, 0, 0);
            if (host == nullptr) {
                // Every remaining client of this worker is counted as failed, so the main thread's
                // wait for connected plus failed clients can still reach its total.
                for (size_t j = i; j < clients_.size(); ++j)
                    Fail(clients_[j]);
                break;
            }
            host->maximumPacketSize = wire::kMaxPacketSize;
            epoll_event watch{};
            watch.events = EPOLLIN;
            // The size before the push_back below is the new host's index, which Main hands to
            // Service when the socket is readable.
            watch.data.u32 = uint32_t(hosts_.size());
            epoll_ctl(epoll_, EPOLL_CTL_ADD, host->socket, &watch);
            hosts_.push_back(host);
            for (size_t j = i; j < std::min(clients_.size(), i + kPeersPerSocket); ++j) {
                PresenceClient& client = clients_[j];
                client.host = hosts_.size() - 1;
                // Neighbouring clients go to different nodes when there are several: with two,
                // client 5 is on node 1 and its friend 6 on node 0, so notices have to cross
                // between nodes.
                client.peer = enet_host_connect(host, &run_.nodes[size_t(client.index) % run_.nodes.size()],
                                                wire::kChannelCount, 0);
                if (client.peer == nullptr) {
                    Fail(client);
                    continue;
                }
                // An unanswered peer is given up after 15 to 30 seconds, so slow answers under
                // load do not end the connection sooner.
                enet_peer_timeout(client.peer, ENET_PEER_TIMEOUT_LIMIT, 15000, 30000);
                // Service finds the client through this pointer into clients_, which must not grow
                // from here on.
                client.peer->data = &client;
            }
        }
        dirty_.assign(hosts_.size(), false);
    }

    // ENet counts from the creation of the host, so Enter keeps the value at Online and subtracts
    // it at Done.
    int64_t ReceivedDatagrams() const {
        int64_t sum = 0;
        for (const ENetHost* host : hosts_)
            sum += host->totalReceivedPackets;
        return sum;
    }

    // The kernel's counter runs from the socket's creation, so connecting is included. A socket
    // whose query fails adds nothing.
    int64_t ReceiveDrops() const {
        int64_t sum = 0;
        for (const ENetHost* host : hosts_) {
            uint32_t memory[SK_MEMINFO_VARS] = {};
            socklen_t length = sizeof memory;
            if (getsockopt(host->socket, SOL_SOCKET, SO_MEMINFO, memory, &length) == 0)
                sum += memory[SK_MEMINFO_DROPS];
        }
        return sum;
    }

    void Enter(Phase phase) {
        if (phase == Phase::Online) {
            cpuAtOnline = CpuSeconds(RUSAGE_THREAD);
            datagramsAtOnline_ = ReceivedDatagrams();
        }
        if (phase == Phase::Done) {
            cpuAtDone = CpuSeconds(RUSAGE_THREAD);
            datagrams = ReceivedDatagrams() - datagramsAtOnline_;
            drops = ReceiveDrops();
        }
        // A fixed seed makes the moments repeatable, and differs per worker and phase: a worker
        // starting at client 100 uses 401 for Online and 402 for Leave.
        std::mt19937_64 random(uint64_t(clients_.empty() ? 0 : clients_.front().index) * 4 + uint64_t(phase));
        std::uniform_int_distribution<int64_t> within(0, int64_t(run_.options.seconds * 1e9));
        const int64_t start = run_.phaseStartNs.load();
        for (PresenceClient& client : clients_)
            client.actAtNs = start + within(random);
    }

    // Sends what is due: statuses in the online phase, disconnections in the leave phase.
    void Act(Phase phase, int64_t now) {
        if (phase != Phase::Online && phase != Phase::Leave) return;
        for (PresenceClient& client : clients_) {
            // The scan covers all clients on each pass; the state change below keeps one from
            // acting twice. A client that finishes connecting after its moment goes online on the
            // next pass.
            if (client.actAtNs > now) continue;
            if (phase == Phase::Online && client.state == PresenceClient::State::Connected) {
                client.state = PresenceClient::State::Online;
                // Stamped before sending, since a watcher on another thread could otherwise
                // receive the notice before the stamp exists. The clock is read afresh because
                // earlier clients in this pass have already taken time since now.
                run_.changedAt[size_t(client.index)].store(NowNs());
                Send(client, wire::Encode(wire::SetStatus{2, false, ""}));
            } else if (phase == Phase::Leave && client.index % 2 == 0 &&
                       client.state == PresenceClient::State::Online) {
                // Set before the disconnect, so that the event confirming it is taken as Gone and
                // not as a failure.
                client.state = PresenceClient::State::Leaving;
                run_.changedAt[size_t(client.index)].store(NowNs());
                enet_peer_disconnect(client.peer, 0);
                dirty_[client.host] = true;
            }
        }
    }

    // Only queues the message; it leaves with the host's next flush or service.
    void Send(PresenceClient& client, const wire::Bytes& bytes) {
        if (wire::SendBytes(client.peer, bytes)) dirty_[client.host] = true;
    }

    // Counts a client once, however many errors follow.
    void Fail(PresenceClient& client) {
        if (client.state == PresenceClient::State::Failed) return;
        client.state = PresenceClient::State::Failed;
        ++run_.failures;
    }

    // One read of the socket (its acknowledgements sent with it), then the events it queued: a
    // second service would only read the empty socket again.
    void Service(size_t h) {
        ENetEvent event;
        // Zero means no more events and a negative value an error; both end the loop.
        for (int got = enet_host_service(hosts_[h], &event, 0); got > 0;
             got = enet_host_check_events(hosts_[h], &event)) {
            auto* client = static_cast<PresenceClient*>(event.peer->data);
            switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                Send(*client, AuthenticateMessage(run_.options.tokenKey, run_.options.appId,
                                                  UserId(client->index), ""));
                client->state = PresenceClient::State::Authenticating;
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE:
                Receive(*client, {event.packet->data, event.packet->dataLength});
                // The packet belongs to the receiver of the event, and Receive sees only a view of
                // it, so it is freed after that call.
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                // Refused connections and timeouts arrive as this event too, so outside Leaving it
                // is a failure.
                if (client->state == PresenceClient::State::Leaving)
                    client->state = PresenceClient::State::Gone;
                else
                    Fail(*client);
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
            }
        }
    }

    void Receive(PresenceClient& client, std::span<const uint8_t> bytes) {
        auto decoded = wire::Decode<wire::ChatServerMessage>(bytes);
        if (!decoded.message) return Fail(client);
        if (auto* update = std::get_if<wire::StatusUpdate>(&*decoded.message)) return Count(client, *update);
        if (std::holds_alternative<wire::Authenticated>(*decoded.message)) {
            std::vector<std::string> watched;
            // The ring wraps: with 10 clients and 3 friends, client 8 watches 9, 0 and 1.
            // RunChatLoad caps friends at clients - 1, so nobody watches itself or the same user
            // twice.
            for (int k = 1; k <= run_.options.friends; ++k)
                watched.push_back(UserId((client.index + k) % run_.options.clients));
            Send(client, wire::Encode(wire::AddFriends{watched}));
            // Connected means the subscription was passed to Send, not that the service has
            // answered it.
            client.state = PresenceClient::State::Connected;
            ++run_.connected;
        } else if (std::holds_alternative<wire::OperationFailed>(*decoded.message) ||
                   std::holds_alternative<wire::Disconnecting>(*decoded.message)) {
            Fail(client);
        }
    }

    void Count(const PresenceClient& client, const wire::StatusUpdate& update) {
        const int64_t now = NowNs();
        const int from = update.userId.size() > 1 ? std::atoi(update.userId.c_str() + 1) : -1;
        const Phase phase = run_.phase.load();
        if (phase == Phase::Done) return; // the others' own ending, after the count
        const bool leaving = client.index % 2 == 0;
        // A leaving watcher may be gone before an offline notice would reach it: not counted.
        if (phase == Phase::Leave && update.status == 0 && leaving) return;
        // The index is range-checked because it selects an entry of changedAt. A status 2 arriving
        // after the switch to Leave counts as unexpected, not as delivered.
        const bool expected = from >= 0 && from < run_.options.clients &&
                              ((phase == Phase::Online && update.status == 2) ||
                               (phase == Phase::Leave && update.status == 0 && !leaving));
        if (!expected) {
            ++unexpected;
            return;
        }
        ++delivered;
        latency.Add(now - run_.changedAt[size_t(from)].load());
        // If the previous look was at 1000 µs and this notice is counted at 1300 µs, the client
        // side added at most 300 µs of its latency.
        clientDelay.Add(now - arrivedAfterNs_);
    }

    Run& run_;
    std::vector<PresenceClient> clients_;
    std::vector<ENetHost*> hosts_;
    std::vector<bool> dirty_;
    int epoll_ = -1;
    int64_t lookedNs_ = 0, arrivedAfterNs_ = 0;
    int64_t datagramsAtOnline_ = 0;
};

// Each user of the ring is watched by K clients; a leaving (even) user by its odd watchers.
std::pair<int64_t, int64_t> ExpectedNotices(int64_t n, int64_t k) {
    // With n = 10 and k = 3, user 0 is watched by 9, 8 and 7, of which two are odd; five even
    // users give 10 offline notices beside 30 online ones. Adding n keeps the remainder from going
    // negative.
    int64_t offline = 0;
    for (int64_t u = 0; u < n; u += 2)
        for (int64_t w = 1; w <= k; ++w)
            offline += ((u - w + n) % n) % 2 == 1;
    return {n * k, offline};
}

// Polls every 5 ms and returns false when the time is up. The callers here carry on either way,
// and a shortfall shows in the result's counts.
template <class Done>
bool WaitFor(Done done, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Starts the chat nodes of a run in this process; returns what went wrong, or nothing.
std::string StartNodes(const ChatLoadOptions& options,
                       std::vector<std::unique_ptr<server::ChatServer>>& nodes,
                       std::vector<ENetAddress>& addresses) {
    // The service's threads take the CPUs of the thread that starts them.
    if (!options.serverCpus.empty() && !PinThisThread(ParseCpuList(options.serverCpus)))
        return "cannot pin the chat service to CPUs " + options.serverCpus;
    if (options.nodes > 1 && options.redisUrl.empty())
        return "several chat nodes share presence through Redis: give --redis";
    // One set of options serves all nodes. The host count grows with the load: 20,000 clients on 2
    // nodes ask for 10,000 / 3000 + 1 = 4, unless the default is higher.
    server::ChatServerOptions serverOptions;
    serverOptions.tokenKey = options.tokenKey;
    serverOptions.appId = options.appId;
    // Room to spare: the kernel spreads the clients' sockets over the hosts unevenly.
    serverOptions.transport.hosts =
        std::max(serverOptions.transport.hosts, options.clients / options.nodes / 3000 + 1);
    serverOptions.redisUrl = options.redisUrl;
    // One random prefix per run, chosen before the loop, so the run's nodes share their presence
    // but stay apart from other data in the same Redis.
    serverOptions.redisPrefix = "loadgen:" + server::RandomHex(4);
    for (int node = 0; node < options.nodes; ++node) {
        nodes.push_back(std::make_unique<server::ChatServer>());
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = nodes.back()->Start(serverOptions);
        // Nodes already started stay in the caller's vector, which destroys them when it gives up.
        if (address.port == 0) return "the chat service did not start";
        addresses.push_back(address);
    }
    return "";
}

} // namespace

ChatLoadResult RunChatLoad(const ChatLoadOptions& options) {
    ChatLoadResult result;
    result.clients = options.clients;
    result.nodes = options.nodes;
    result.friends = std::min(options.friends, options.clients - 1);
    wire::EnsureEnetInitialized();
    Run run;
    run.options = options;
    run.options.friends = result.friends;
    run.changedAt = std::make_unique<std::atomic<int64_t>[]>(size_t(options.clients));

    if (run.options.appId.empty()) run.options.appId = server::BackendOptions{}.relayAppId;
    run.options.tokenKey = TokenKeyOrEnvironment(run.options.tokenKey);
    std::vector<std::unique_ptr<server::ChatServer>> nodes;
    if (!options.server.empty()) {
        if (!ParseServers(options.server, run.nodes)) {
            result.error = "cannot resolve " + options.server;
            return result;
        }
        if (run.options.tokenKey.empty()) {
            result.error = "the chat's token key is needed (--token-key or DC_RELAY_TOKEN_KEY)";
            return result;
        }
        // The address list decides the number of nodes here, not the option.
        result.nodes = int(run.nodes.size());
    } else {
        if (run.options.tokenKey.empty()) run.options.tokenKey = kOwnNodesKey;
        result.error = StartNodes(run.options, nodes, run.nodes);
        if (!result.error.empty()) return result;
    }
    // Comes after StartNodes, so the service's threads keep their own CPUs while the workers
    // created below inherit these.
    if (!options.loadCpus.empty() && !PinThisThread(ParseCpuList(options.loadCpus))) {
        result.error = "cannot pin the clients to CPUs " + options.loadCpus;
        return result;
    }
    const int64_t serviceDropsBefore = UdpReceiveDrops(run.nodes);

    const int threads = std::max(1, std::min(options.threads, options.clients));
    std::vector<std::unique_ptr<Worker>> workers;
    for (int t = 0; t < threads; ++t) {
        // Multiplying before dividing spreads the remainder: 10 clients on 4 threads give 0-2,
        // 2-5, 5-7 and 7-10, each end excluded.
        const int first = options.clients * t / threads, last = options.clients * (t + 1) / threads;
        workers.push_back(std::make_unique<Worker>(run, first, last - first));
    }
    std::vector<std::thread> running;
    // The threads refer to the vector's elements, so workers must not change until they are
    // joined.
    for (auto& worker : workers)
        running.emplace_back([&worker] { worker->Main(); });

    auto delivered = [&] {
        int64_t sum = 0;
        for (auto& worker : workers)
            sum += worker->delivered.load();
        return sum;
    };
    const auto [expectedOnline, expectedOffline] = ExpectedNotices(options.clients, result.friends);
    const auto start = Clock::now();
    // Failed clients count too, so they do not hold up the run. The limit grows with the load:
    // 20,000 clients get 30 + 100 = 130 seconds.
    WaitFor([&] { return run.connected.load() + run.failures.load() >= options.clients; },
            30 + options.clients / 200.0);
    result.connectSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    auto enter = [&](Phase phase) {
        // Set 50 ms ahead, so the workers can notice the phase before the first client is due.
        run.phaseStartNs = NowNs() + 50'000'000;
        run.phase = phase;
    };
    // The clients act over the given seconds; the other 20 leave time for late notices. A phase
    // ends early once all its notices are in.
    const double phaseLimit = options.seconds + 20;
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    const ProcessSample serviceBefore = SampleProcesses(options.serverPids);
    const auto phasesStart = Clock::now();
    enter(Phase::Online);
    WaitFor([&] { return delivered() >= expectedOnline; }, phaseLimit);
    enter(Phase::Leave);
    // The count runs on from the first phase, so an online notice missing there can keep this wait
    // going to its limit.
    WaitFor([&] { return delivered() >= expectedOnline + expectedOffline; }, phaseLimit);
    const double phaseSeconds = std::chrono::duration<double>(Clock::now() - phasesStart).count();
    const double cpuAfter = CpuSeconds(RUSAGE_SELF);
    const ProcessSample serviceAfter = SampleProcesses(options.serverPids);
    result.serviceDrops = UdpReceiveDrops(run.nodes) - serviceDropsBefore;
    // Follows the samples above, so the clients' closing traffic stays out of the service's CPU
    // and drop figures.
    run.phase = Phase::Done;
    for (auto& thread : running)
        thread.join();
    // Nodes started here stop only after the last client has said goodbye; with outside nodes this
    // list is empty.
    nodes.clear();

    LatencyHistogram latency, clientDelay;
    double clientCpu = 0;
    for (auto& worker : workers) {
        result.unexpected += worker->unexpected.load();
        latency.Merge(worker->latency);
        clientDelay.Merge(worker->clientDelay);
        clientCpu += worker->cpuAtDone - worker->cpuAtOnline;
        result.clientDatagrams += worker->datagrams;
        result.clientDrops += worker->drops;
    }
    result.connected = run.connected.load();
    // Taken from the plan for all clients, so failed ones show up as a gap between expected and
    // delivered.
    result.expected = expectedOnline + expectedOffline;
    result.delivered = delivered();
    result.p50Ms = latency.QuantileMs(0.50);
    result.p99Ms = latency.QuantileMs(0.99);
    result.maxMs = latency.maxMs();
    result.clientDelayP99Ms = clientDelay.QuantileMs(0.99);
    // CPU seconds per second of wall time: 3 s used in 10 s gives 0.3 of a CPU.
    result.clientCpu = clientCpu / phaseSeconds;
    // Outside nodes are measured through the given process IDs, with -1 when a sample failed. For
    // nodes in this process the client threads' share is subtracted: 12 s in all less 8 s for
    // clients over 10 s gives 0.4.
    if (!options.server.empty())
        result.serviceCpu = serviceBefore.ok && serviceAfter.ok
                                ? (serviceAfter.cpuSeconds - serviceBefore.cpuSeconds) / phaseSeconds
                                : -1;
    else
        result.serviceCpu = (cpuAfter - cpuBefore - clientCpu) / phaseSeconds;
    // The extra one covers clients that neither connected nor failed before the wait ran out.
    result.errors = run.failures.load() + (result.connected < options.clients ? 1 : 0);
    return result;
}

} // namespace dc::loadgen
