#include "tools/loadgen/chat_mode.h"

#include "platform/chat/ChatClient.h"
#include "server/chat/ChatServer.h"
#include "server/common/Random.h"
#include "server/common/RelayToken.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <vector>

namespace dc::loadgen {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kKey = "loadgen-chat-key";
constexpr const char* kAppId = "dicecourt-loadgen";

struct ChatLoadOptions {
    int clients = 100;
    int friends = 10;
    double seconds = 2;
    int threads = 4;
    int nodes = 1;        // chat nodes started here; client i connects to node i mod N
    std::string redisUrl; // that they share (needed for more than one)
};

// Client i watches clients i+1 .. i+K (modulo N); so client u is watched by u-1 .. u-K.
// Odd clients stay to the end; even ones disconnect in the last phase.
enum class Phase { Connect, Online, Leave, Done };

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

struct Shared {
    ChatLoadOptions options;
    std::vector<uint16_t> ports; // of the nodes
    std::atomic<Phase> phase{Phase::Connect};
    // When each user last changed its presence (ns, steady clock), read by its watchers.
    std::unique_ptr<std::atomic<int64_t>[]> changedAt;
};

struct Worker;

struct LoadClient : ChatClientListener {
    LoadClient(Worker& worker, int index) : worker(worker), index(index) {}
    void OnConnected() override;
    void OnDisconnected() override;
    void OnStatusUpdate(const std::string& user, int status, bool, const std::string&) override;

    Worker& worker;
    int index;
    ChatClient chat{*this};
    bool connected = false;
    bool leaving = false;
    bool online = false;
    int64_t actAtNs = 0; // when it goes online, then when it leaves
};

struct Worker {
    explicit Worker(Shared& shared) : shared(shared) {}
    Shared& shared;
    std::vector<std::unique_ptr<LoadClient>> clients;
    std::vector<double> latenciesMs;
    // Read by the main thread while the worker runs.
    std::atomic<int64_t> delivered{0};
    std::atomic<int64_t> unexpected{0};
    std::atomic<int64_t> errors{0};
    std::atomic<int64_t> connected{0};

    void Run(const std::vector<int>& indices);
};

void LoadClient::OnConnected() {
    connected = true;
    ++worker.connected;
}

void LoadClient::OnDisconnected() {
    if (!leaving) ++worker.errors;
    connected = false;
}

void LoadClient::OnStatusUpdate(const std::string& user, int status, bool, const std::string&) {
    const int n = worker.shared.options.clients;
    const int from = user.size() > 1 ? std::atoi(user.c_str() + 1) : -1;
    const Phase phase = worker.shared.phase.load();
    // Leaving watchers are not counted: they may be gone before the notice would reach them.
    if (phase == Phase::Leave && status == ChatUserStatus::Offline && index % 2 == 0) return;
    const bool expected = from >= 0 && from < n &&
                          ((phase == Phase::Online && status == ChatUserStatus::Online) ||
                           (phase == Phase::Leave && status == ChatUserStatus::Offline && index % 2 == 1));
    if (!expected) {
        ++worker.unexpected;
        return;
    }
    ++worker.delivered;
    worker.latenciesMs.push_back(double(NowNs() - worker.shared.changedAt[size_t(from)].load()) / 1e6);
}

void Worker::Run(const std::vector<int>& indices) {
    const ChatLoadOptions& o = shared.options;
    std::mt19937_64 random(uint64_t(indices.empty() ? 0 : indices.front()) + 1);
    for (int index : indices)
        clients.push_back(std::make_unique<LoadClient>(*this, index));
    // Connect gradually, so the service is not flooded with handshakes.
    size_t started = 0;
    Phase seen = Phase::Connect;
    while (seen != Phase::Done) {
        for (int i = 0; i < 64 && started < clients.size(); ++i, ++started) {
            LoadClient& c = *clients[started];
            const std::string id = "u" + std::to_string(c.index);
            AuthenticationValues auth;
            auth.userId = id;
            auth.AddAuthParameter("username", id);
            auth.AddAuthParameter("Token",
                                  server::IssueRelayToken(kKey, kAppId, id, std::time(nullptr) + 3600));
            ChatSettings settings;
            settings.port = shared.ports[size_t(c.index) % shared.ports.size()];
            if (!c.chat.Connect(settings, "1.4", auth)) ++errors;
        }
        for (auto& c : clients)
            c->chat.Service();
        const Phase phase = shared.phase.load();
        if (phase != seen) {
            seen = phase;
            const int64_t now = NowNs();
            std::uniform_real_distribution<double> within(0, o.seconds * 1e9);
            for (auto& c : clients)
                c->actAtNs = now + int64_t(within(random));
            if (phase == Phase::Online)
                for (auto& c : clients) {
                    std::vector<std::string> watched;
                    for (int k = 1; k <= o.friends; ++k)
                        watched.push_back("u" + std::to_string((c->index + k) % o.clients));
                    c->chat.AddFriends(watched);
                }
        }
        const int64_t now = NowNs();
        for (auto& c : clients) {
            if (now < c->actAtNs) continue;
            if (seen == Phase::Online && !c->online) {
                c->online = true;
                shared.changedAt[size_t(c->index)].store(NowNs());
                c->chat.SetOnlineStatus(ChatUserStatus::Online);
            } else if (seen == Phase::Leave && c->index % 2 == 0 && !c->leaving) {
                c->leaving = true;
                shared.changedAt[size_t(c->index)].store(NowNs());
                c->chat.Disconnect();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (auto& c : clients)
        if (!c->leaving) {
            c->leaving = true;
            c->chat.Disconnect();
        }
}

double Percentile(std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    const size_t at = std::min(values.size() - 1, size_t(std::ceil(p * double(values.size())) - 1));
    std::nth_element(values.begin(), values.begin() + long(at), values.end());
    return values[at];
}

nlohmann::ordered_json RunChatLoad(const ChatLoadOptions& options) {
    if (options.nodes > 1 && options.redisUrl.empty())
        return {{"error", "several chat nodes share presence through Redis: give --redis"}};
    server::ChatServerOptions serverOptions;
    serverOptions.tokenKey = kKey;
    serverOptions.appId = kAppId;
    serverOptions.transport.hosts = std::max(1, (options.clients + 4094) / 4095);
    // Every client of this run comes from this one address.
    serverOptions.transport.unauthenticatedPerAddress = options.clients;
    serverOptions.redisUrl = options.redisUrl;
    serverOptions.redisPrefix = "loadgen:" + server::RandomHex(4);
    Shared shared;
    shared.options = options;
    shared.changedAt = std::make_unique<std::atomic<int64_t>[]>(size_t(options.clients));
    std::vector<std::unique_ptr<server::ChatServer>> nodes;
    for (int node = 0; node < options.nodes; ++node) {
        nodes.push_back(std::make_unique<server::ChatServer>());
        shared.ports.push_back(nodes.back()->Start(serverOptions));
        if (shared.ports.back() == 0) return {{"error", "the chat service did not start"}};
    }

    // Each friend of the ring is watched by K clients; a leaving (even) user by its odd watchers.
    const int64_t n = options.clients, k = std::min(options.friends, options.clients - 1);
    int64_t expectedOnline = n * k, expectedOffline = 0;
    for (int64_t u = 0; u < n; u += 2)
        for (int64_t w = 1; w <= k; ++w)
            expectedOffline += ((u - w + n) % n) % 2 == 1;

    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<std::thread> threads;
    for (int t = 0; t < options.threads; ++t) {
        workers.push_back(std::unique_ptr<Worker>(new Worker(shared)));
        std::vector<int> indices;
        for (int i = t; i < options.clients; i += options.threads)
            indices.push_back(i);
        threads.emplace_back([&worker = *workers.back(), indices] { worker.Run(indices); });
    }
    auto total = [&](auto field) {
        int64_t sum = 0;
        for (auto& w : workers)
            sum += ((*w).*field).load();
        return sum;
    };
    auto waitFor = [&](auto done, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    const auto start = Clock::now();
    waitFor([&] { return total(&Worker::connected) >= n; }, 60 + double(n) / 200);
    const double connectSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    shared.phase = Phase::Online;
    waitFor([&] { return total(&Worker::delivered) >= expectedOnline; }, options.seconds + 20);
    shared.phase = Phase::Leave;
    waitFor([&] { return total(&Worker::delivered) >= expectedOnline + expectedOffline; },
            options.seconds + 20);
    shared.phase = Phase::Done;
    for (auto& thread : threads)
        thread.join();
    nodes.clear();

    std::vector<double> latencies;
    for (auto& w : workers)
        latencies.insert(latencies.end(), w->latenciesMs.begin(), w->latenciesMs.end());
    auto round = [](double value) { return std::round(value * 1000.0) / 1000.0; };
    const int64_t delivered = total(&Worker::delivered);
    return {
        {"mode", "chat"},
        {"clients", n},
        {"nodes", options.nodes},
        {"friends", k},
        {"connected", total(&Worker::connected)},
        {"connect_s", round(connectSeconds)},
        {"notices_expected", expectedOnline + expectedOffline},
        {"notices_delivered", delivered},
        {"unexpected", total(&Worker::unexpected)},
        {"p50_ms", round(Percentile(latencies, 0.50))},
        {"p99_ms", round(Percentile(latencies, 0.99))},
        {"max_ms", round(latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end()))},
        {"errors", total(&Worker::errors) + (total(&Worker::connected) < n ? 1 : 0)},
    };
}

} // namespace

void AddChatMode(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<ChatLoadOptions>();
    CLI::App* chat = app.add_subcommand("chat", "chat clients watching each other's presence");
    chat->add_option("--clients", options->clients, "chat clients")->check(CLI::Range(2, 100000));
    chat->add_option("--friends", options->friends, "friends each client watches")
        ->check(CLI::Range(1, 1024));
    chat->add_option("--seconds", options->seconds, "each phase's changes spread over this long")
        ->check(CLI::Range(0.1, 3600.0));
    chat->add_option("--threads", options->threads, "client threads")->check(CLI::Range(1, 64));
    chat->add_option("--nodes", options->nodes, "chat nodes started here (more than one needs --redis)")
        ->check(CLI::Range(1, 16));
    chat->add_option("--redis", options->redisUrl, "redis://HOST:PORT or unix:///PATH the nodes share");
    chat->callback([options, &exitCode] {
        const nlohmann::ordered_json line = RunChatLoad(*options);
        std::cout << line.dump() << std::endl;
        const bool complete = line.contains("notices_delivered") &&
                              line["notices_delivered"] == line["notices_expected"] && line["errors"] == 0;
        exitCode = complete ? 0 : 1;
    });
}

} // namespace dc::loadgen
