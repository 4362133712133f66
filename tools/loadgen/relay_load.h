#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dc::loadgen {

struct RelayLoadOptions {
    int rooms = 100;
    double seconds = 10;
    int intervalMs = 100;
    // HOST:PORT of a relay, or of several nodes of one cluster separated by commas (room r's
    // clients connect to node r mod N and follow its redirects); empty: a relay in this process.
    std::string server;
    std::string tokenKey;        // of that server; empty: DC_RELAY_TOKEN_KEY
    std::string appId;           // relay application id the tokens are issued for
    int workers = 0;             // client threads; 0: one per CPU the load may use
    std::string serverCpus;      // CPU list for the in-process relay's threads, e.g. "0"
    int serverLoops = 0;         // event-loop threads of the in-process relay; 0: one per host
    std::string loadCpus;        // CPU list for the client threads, e.g. "1-14"
    std::vector<int> serverPids; // outside servers to report the CPU and memory of, summed
    double drainSeconds = 5;
    // Players arriving a second, over all clients: each connects, authenticates and creates or
    // joins its room. 0: all at once.
    int joinsPerSecond = 0;
};

struct RelayLoadResult {
    int rooms = 0;
    int clients = 0;
    double seconds = 0;
    uint64_t sent = 0;
    uint64_t delivered = 0;
    uint64_t lostOrOutOfOrder = 0;
    double p50Ms = 0, p99Ms = 0, maxMs = 0;
    double serverCpuPct = -1;      // over the send window; -1 when unknown
    double loadCpuPct = -1;        // of this process (its relay too, when it has one), likewise
    double serverRssMb = -1;       // at the end of the send window
    double serverKbPerClient = -1; // resident memory added by the connected clients
    int joinFailures = 0;
    std::map<std::string, int> failureKinds; // the step a client failed in and why → clients
    std::string error;                       // non-empty: the run could not be set up
};

// R rooms of 4 clients on the relay, each client sending a small event to its room every P ms
// for S seconds; then waits up to drainSeconds for the last deliveries.
RelayLoadResult RunRelayLoad(const RelayLoadOptions& options);

// The one-line JSON report.
std::string RelayLoadJson(const RelayLoadResult& result);

} // namespace dc::loadgen
