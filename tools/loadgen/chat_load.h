#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dc::loadgen {

struct ChatLoadOptions {
    int clients = 100;
    int friends = 10;
    double seconds = 2;     // each phase's changes spread over this long
    int threads = 4;        // client threads
    int nodes = 1;          // chat nodes started here; client i connects to node i mod N
    std::string redisUrl;   // that they share (needed for more than one)
    std::string serverCpus; // CPU list of the chat service's threads, e.g. "0-3"
    std::string loadCpus;   // CPU list of the client threads, e.g. "4-9"
    // A chat service running elsewhere ("HOST:PORT", or a comma-separated list of a cluster's
    // nodes) in place of nodes started here, with the relay token key and application id it
    // accepts, and its processes for their CPU time.
    std::string server;
    std::string tokenKey;
    std::string appId;
    std::vector<int> serverPids;
};

struct ChatLoadResult {
    int clients = 0;
    int nodes = 0;
    int friends = 0;
    int connected = 0;
    double connectSeconds = 0;
    int64_t expected = 0;
    int64_t delivered = 0;
    int64_t unexpected = 0;
    double p50Ms = 0, p99Ms = 0, maxMs = 0;
    // The clients' own share of a notice's latency, at most: from the client thread's previous
    // wake-up to the notice's handling. What remains of the latency is the service and the wire.
    double clientDelayP99Ms = 0;
    // CPU seconds per second of the two phases: the service's threads and the clients' threads
    // (below 0: not known, a service elsewhere without its processes given).
    double serviceCpu = 0;
    double clientCpu = 0;
    // Datagrams the kernel dropped for want of receive buffer, from the clients' connecting to the
    // end of the phases: on the service's sockets (a service on this machine) and on the clients'.
    // Each one costs an ENet resend, whose wait grows with the round trip.
    int64_t serviceDrops = 0;
    int64_t clientDrops = 0;
    // Datagrams the clients received during the two phases: about one per notice, more when the
    // service resends.
    int64_t clientDatagrams = 0;
    int errors = 0;
    std::string error; // non-empty: the run could not be set up
};

// N chat clients, client i watching the presence of clients i+1 … i+K (modulo N), on a chat
// service of one or more nodes started in this process or running elsewhere. Every client goes online at a
// random moment within S seconds, then the even-numbered half disconnects at random moments within S seconds;
// every watcher that stays counts the notices it receives.
ChatLoadResult RunChatLoad(const ChatLoadOptions& options);

} // namespace dc::loadgen
