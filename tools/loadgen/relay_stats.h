#pragma once

#include "wire/Codec.h"

#include <array>
#include <cstdint>
#include <enet/enet.h>
#include <string>
#include <vector>

namespace dc::loadgen {

// Latencies in buckets: 10 µs wide up to 100 ms, then 1 ms wide up to 100 s.
class LatencyHistogram {
public:
    LatencyHistogram() : counts_(kFine + kCoarse + 1, 0) {}
    void Add(int64_t nanoseconds);
    void Merge(const LatencyHistogram& other);
    // The latency in ms below which `fraction` of the samples lie.
    double QuantileMs(double fraction) const;
    double maxMs() const { return maxNs_ / 1e6; }
    uint64_t count() const { return total_; }

private:
    static constexpr int64_t kFineNs = 10'000, kCoarseNs = 1'000'000;
    static constexpr size_t kFine = 10'000, kCoarse = 99'900;
    std::vector<uint64_t> counts_;
    uint64_t total_ = 0;
    int64_t maxNs_ = 0;
};

// CPU time and resident memory of another process, from /proc.
struct ProcessSample {
    double cpuSeconds = 0;
    double rssMb = 0;
    bool ok = false;
};
ProcessSample SampleProcess(int pid);
// The sum over several processes; not ok when the list is empty or one cannot be read.
ProcessSample SampleProcesses(const std::vector<int>& pids);

// "HOST:PORT" split at its last colon; false when the host is empty or the port is not 1-65535.
bool SplitHostPort(const std::string& text, std::string& host, int& port);
// "HOST:PORT" or a comma-separated list of them, appended to addresses; false when one does not resolve.
bool ParseServers(const std::string& list, std::vector<ENetAddress>& addresses);

// The first message of load client `id` to a relay or chat service: a token from `tokenKey` for
// `appId`, valid for an hour, and the nickname.
wire::Bytes AuthenticateMessage(const std::string& tokenKey, const std::string& appId, const std::string& id,
                                const std::string& nickname);
// The token key of a service run elsewhere: `key` when given, else DC_RELAY_TOKEN_KEY, else empty.
std::string TokenKeyOrEnvironment(const std::string& key);

// Datagrams the kernel dropped for want of room in the receive buffers of the UDP sockets of this
// machine bound to one of these addresses (or to any address on its port), from /proc/net/udp:
// the sum since each socket was opened.
int64_t UdpReceiveDrops(const std::vector<ENetAddress>& boundTo);

// "0,2-4" → {0, 2, 3, 4}; empty on a malformed list.
std::vector<int> ParseCpuList(const std::string& list);
// Restricts the calling thread (and the threads it starts later) to these CPUs.
bool PinThisThread(const std::vector<int>& cpus);

} // namespace dc::loadgen
