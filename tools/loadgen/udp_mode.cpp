/*
 * Measures how many small UDP datagrams one pinned thread can send over loopback. The subcommand's
 * callback calls RunUdp, which opens the destination sockets, starts threads that drain them, pins
 * the calling thread and sends for the chosen time. The receivers are then stopped and joined
 * before their total is read. The outcome is one JSON object, and an "error" key in it decides the
 * exit code.
 */
#include "tools/loadgen/udp_mode.h"

#include "tools/loadgen/relay_stats.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dc::loadgen {

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kPayloadBytes = 60; // about an ENet datagram carrying one small room event
constexpr int kReceiverThreads = 8;

struct UdpOptions {
    int destinations = 4800;
    double seconds = 5;
    int cpu = 0;
    int batch = 1; // datagrams per system call: 1 is sendmsg, more is sendmmsg
};

// Owns the descriptors and closes them on destruction, so it is passed by reference. After
// OpenDestinations succeeds, addresses[i] is the bound address of fds[i].
struct Sockets {
    std::vector<int> fds;
    std::vector<sockaddr_in> addresses;
    ~Sockets() {
        for (int fd : fds)
            close(fd);
    }
};

bool OpenDestinations(int count, Sockets& sockets) {
    for (int i = 0; i < count; ++i) {
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        // Stored before bind, so that a failure further down still leaves the descriptor to the
        // destructor.
        sockets.fds.push_back(fd);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port is still 0 here, so the kernel picks a free one and getsockname reads it back
        // into `address`.
        if (bind(fd, (sockaddr*)&address, sizeof address) != 0 ||
            getsockname(fd, (sockaddr*)&address, &length) != 0)
            return false;
        sockets.addresses.push_back(address);
    }
    return true;
}

struct SendResult {
    uint64_t sent = 0;
    double seconds = 0;
};

// Sends to the destinations in turn, `batch` datagrams per call, for the given time.
SendResult SendFor(int sender, const Sockets& destinations, const UdpOptions& options) {
    char payload[kPayloadBytes] = {};
    // Every datagram points at the same payload, which sending only reads.
    std::vector<iovec> iov(options.batch, iovec{payload, sizeof payload});
    std::vector<mmsghdr> messages(options.batch);
    SendResult result;
    size_t next = 0;
    auto start = Clock::now();
    auto end = start + std::chrono::duration<double>(options.seconds);
    while (Clock::now() < end) {
        // `next` carries over from call to call: with 3 destinations and a batch of 2, the calls
        // go to 0 and 1, then 2 and 0.
        for (int i = 0; i < options.batch; ++i) {
            msghdr& header = messages[i].msg_hdr;
            header = {};
            header.msg_name = const_cast<sockaddr_in*>(&destinations.addresses[next]);
            header.msg_namelen = sizeof(sockaddr_in);
            header.msg_iov = &iov[i];
            header.msg_iovlen = 1;
            next = (next + 1) % destinations.addresses.size();
        }
        // sendmsg returns a byte count, so the comparison turns it into one datagram; sendmmsg
        // already returns how many messages went out, possibly fewer than the batch. A result of
        // -1 adds nothing.
        int got = options.batch == 1 ? int(sendmsg(sender, &messages[0].msg_hdr, 0) > 0)
                                     : sendmmsg(sender, messages.data(), options.batch, 0);
        result.sent += uint64_t(std::max(got, 0));
    }
    // The clock is checked once per call, so the last call can end after the window; the rate uses
    // the time really taken.
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

nlohmann::ordered_json RunUdp(const UdpOptions& options) {
    Sockets destinations;
    if (!OpenDestinations(options.destinations, destinations))
        return {{"error", "cannot open the loopback sockets"}};
    int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sender < 0) return {{"error", "cannot open the sending socket"}};
    // Receivers drain every socket on the other CPUs, so that none fills and drops.
    std::vector<int> others;
    for (int cpu = 0; cpu < int(std::thread::hardware_concurrency()); ++cpu)
        if (cpu != options.cpu) others.push_back(cpu);
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> received{0};
    std::vector<std::thread> receivers;
    // Thread t owns sockets t, t + 8, t + 16 and so on, so no two threads read the same one: of 20
    // sockets, thread 3 drains 3, 11 and 19. The sockets do not block, so recv fails on an empty
    // one and the thread moves on. Each thread counts locally and adds to the shared total once,
    // at its end.
    for (int t = 0; t < kReceiverThreads; ++t)
        receivers.emplace_back([&, t] {
            PinThisThread(others);
            char buffer[2048];
            uint64_t count = 0;
            while (!stop)
                for (size_t i = t; i < destinations.fds.size(); i += kReceiverThreads)
                    while (recv(destinations.fds[i], buffer, sizeof buffer, 0) > 0)
                        ++count;
            received += count;
        });

    // Done after the receivers start, because threads started later would inherit this
    // restriction.
    bool pinned = PinThisThread({options.cpu});
    // A failed pin sends nothing but still goes through the stop and join below: destroying a
    // joinable thread would end the program.
    SendResult result = pinned ? SendFor(sender, destinations, options) : SendResult{};
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the last datagrams land
    stop = true;
    for (auto& receiver : receivers)
        receiver.join();
    close(sender);
    if (!pinned) return {{"error", "cannot pin the sender to CPU " + std::to_string(options.cpu)}};
    return {{"destinations", options.destinations},
            {"seconds", std::round(result.seconds * 1000) / 1000},
            {"batch", options.batch},
            {"sent", result.sent},
            {"received", received.load()},
            {"datagrams_per_s", std::round(double(result.sent) / result.seconds)}};
}

} // namespace

void AddUdpMode(CLI::App& app, int& exitCode) {
    // Parsing happens after this function returns, so the callback's copy of the pointer keeps the
    // options alive. `exitCode` is held by reference and must outlive the parsing too.
    auto options = std::make_shared<UdpOptions>();
    CLI::App* udp = app.add_subcommand("udp", "how many datagrams one CPU sends over loopback");
    udp->add_option("--destinations", options->destinations, "receiving sockets")
        ->check(CLI::Range(1, 60000));
    udp->add_option("--seconds", options->seconds, "length of the send window")
        ->check(CLI::Range(0.1, 600.0));
    udp->add_option("--cpu", options->cpu, "the sender's CPU")->check(CLI::NonNegativeNumber);
    udp->add_option("--batch", options->batch, "datagrams per system call (sendmmsg above 1)")
        ->check(CLI::Range(1, 1024));
    udp->callback([options, &exitCode] {
        nlohmann::ordered_json line = RunUdp(*options);
        std::cout << line.dump() << std::endl;
        exitCode = line.contains("error") ? 1 : 0;
    });
}

} // namespace dc::loadgen
