/*
 * Measures latency, process load and socket drops for a relay load run, and prepares its logins,
 * server addresses and CPU pinning. Latencies go into a histogram that can be merged with others
 * and then asked for quantiles; it takes no lock, so threads sharing one must synchronise. The
 * process and drop figures come from /proc and, apart from resident memory, are running totals, so
 * a figure for a time window is the difference of two readings.
 */
#include "tools/loadgen/relay_stats.h"

#include "server/common/RelayToken.h"
#include "wire/SessionMessages.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <unistd.h>

namespace dc::loadgen {

// Short latencies fall into fine buckets and longer ones into coarse buckets behind them. Anything
// past the coarse range lands in the last bucket, index kFine + kCoarse, so counts_ needs one
// entry more than that sum. Negative times count as zero, and maxNs_ keeps the exact maximum.
void LatencyHistogram::Add(int64_t ns) {
    ns = std::max<int64_t>(ns, 0);
    size_t bucket = ns < int64_t(kFine) * kFineNs
                        ? size_t(ns / kFineNs)
                        : std::min(kFine + size_t((ns - kFine * kFineNs) / kCoarseNs), kFine + kCoarse);
    ++counts_[bucket];
    ++total_;
    maxNs_ = std::max(maxNs_, ns);
}

void LatencyHistogram::Merge(const LatencyHistogram& other) {
    for (size_t i = 0; i < counts_.size(); ++i)
        counts_[i] += other.counts_[i];
    total_ += other.total_;
    maxNs_ = std::max(maxNs_, other.maxNs_);
}

double LatencyHistogram::QuantileMs(double fraction) const {
    if (total_ == 0) return 0;
    // The rank counts from zero: fraction 0.5 of 200 samples gives 100, so the scan stops at the
    // bucket holding the 101st. A fraction of 1 is never exceeded and falls through to the
    // maximum.
    auto rank = uint64_t(fraction * double(total_));
    uint64_t seen = 0;
    for (size_t i = 0; i < counts_.size(); ++i) {
        seen += counts_[i];
        if (seen > rank) {
            // The upper edge of the bucket, never above the largest sample.
            int64_t edge =
                i < kFine ? int64_t(i + 1) * kFineNs : kFine * kFineNs + int64_t(i - kFine + 1) * kCoarseNs;
            return std::min(edge, maxNs_) / 1e6;
        }
    }
    return maxMs();
}

wire::Bytes AuthenticateMessage(const std::string& tokenKey, const std::string& appId, const std::string& id,
                                const std::string& nickname) {
    // The token is issued with a time one hour ahead, and for the same id that the message
    // carries.
    const std::string token = server::IssueRelayToken(tokenKey, appId, id, std::time(nullptr) + 3600);
    return wire::Encode(wire::Authenticate{"1.4", id, nickname, {{"username", id}, {"Token", token}}});
}

std::string TokenKeyOrEnvironment(const std::string& key) {
    if (!key.empty()) return key;
    const char* fromEnvironment = std::getenv("DC_RELAY_TOKEN_KEY");
    return fromEnvironment ? fromEnvironment : "";
}

bool SplitHostPort(const std::string& text, std::string& host, int& port) {
    // Splitting at the last colon leaves earlier ones in the host. A port without leading digits
    // becomes 0 and is refused below; host and port may be overwritten even when the result is
    // false.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
    port = std::atoi(text.c_str() + colon + 1);
    return !host.empty() && port > 0 && port < 65536;
}

// One bad entry fails the whole list, including the empty entry of an empty list or a trailing
// comma. Addresses parsed before it stay in the vector, so use it only on success.
bool ParseServers(const std::string& list, std::vector<ENetAddress>& addresses) {
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = std::min(list.find(',', start), list.size());
        std::string host;
        int port = 0;
        ENetAddress address{};
        if (!SplitHostPort(list.substr(start, comma - start), host, port) ||
            enet_address_set_host(&address, host.c_str()) != 0)
            return false;
        address.port = uint16_t(port);
        addresses.push_back(address);
        start = comma + 1;
    }
    return !addresses.empty();
}

int64_t UdpReceiveDrops(const std::vector<ENetAddress>& boundTo) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line); // the heading
    int64_t drops = 0;
    while (std::getline(table, line)) {
        // "sl local_address rem_address st ... drops": the address in hex as it lies in memory.
        std::istringstream fields(line);
        std::string slot, local, field, last;
        fields >> slot >> local;
        while (fields >> field)
            last = field;
        size_t colon = local.find(':');
        if (colon == std::string::npos || last.empty()) continue;
        const auto host = uint32_t(std::stoul(local.substr(0, colon), nullptr, 16));
        const auto port = uint16_t(std::stoul(local.substr(colon + 1), nullptr, 16));
        // A socket bound to the wildcard address (host 0) matches on port alone. The break counts
        // each socket once even if several addresses match it. The drops are the last column of
        // the row.
        for (const ENetAddress& address : boundTo)
            if (address.port == port && (address.host == host || host == 0)) {
                drops += std::stoll(last);
                break;
            }
    }
    return drops;
}

ProcessSample SampleProcess(int pid) {
    ProcessSample sample;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself hold spaces or parentheses, so fields
    // are counted from the last one. No parenthesis at all, as for a process that is gone, returns
    // the sample as not ok.
    size_t close = text.rfind(')');
    if (close == std::string::npos) return sample;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    // The first field after the name is number 3, the state; 14 and 15 are user and system time in
    // clock ticks. At 100 ticks a second, 250 + 50 ticks make 3 seconds.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    sample.cpuSeconds = (utime + stime) / double(sysconf(_SC_CLK_TCK));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // The kernel gives this value in kB, so 20480 becomes 20 MB.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) sample.rssMb = std::stod(line.substr(6)) / 1024.0;
    sample.ok = true;
    return sample;
}

// Turns "0,2-4" into 0, 2, 3, 4. A malformed, reversed or out-of-range part empties the whole
// result, and the CPU_SETSIZE bound keeps the numbers within what cpu_set_t can hold.
std::vector<int> ParseCpuList(const std::string& list) {
    std::vector<int> cpus;
    std::istringstream in(list);
    std::string part;
    while (std::getline(in, part, ',')) {
        size_t dash = part.find('-');
        try {
            int first = std::stoi(part.substr(0, dash));
            int last = dash == std::string::npos ? first : std::stoi(part.substr(dash + 1));
            if (first < 0 || last < first || last >= CPU_SETSIZE) return {};
            for (int cpu = first; cpu <= last; ++cpu)
                cpus.push_back(cpu);
        } catch (const std::exception&) {
            return {};
        }
    }
    return cpus;
}

bool PinThisThread(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus)
        CPU_SET(cpu, &set);
    // Pid 0 means the calling thread, so each thread has to pin itself. An empty list returns
    // false and leaves the affinity as it was.
    return !cpus.empty() && sched_setaffinity(0, sizeof set, &set) == 0;
}

ProcessSample SampleProcesses(const std::vector<int>& pids) {
    ProcessSample total;
    // The sum is ok only if there is at least one pid and every one could be read; otherwise the
    // totals may be partial.
    total.ok = !pids.empty();
    for (int pid : pids) {
        ProcessSample one = SampleProcess(pid);
        total.ok = total.ok && one.ok;
        total.cpuSeconds += one.cpuSeconds;
        total.rssMb += one.rssMb;
    }
    return total;
}

} // namespace dc::loadgen
