#pragma once

#include <string>

namespace dc::loadgen {

struct BackendLoadOptions {
    double seconds = 10;
    int players = 64;
    // HOST:PORT of a running back-end; empty: start one in this process.
    std::string server;
    // For the back-end started here: storage (empty = SQLite in a temporary folder) and CPUs.
    std::string database;
    std::string serverCpus;
    std::string loadCpus;
    // Target logins per second over all players; 0 = as fast as the server answers.
    double rate = 0;
    std::string titleId = "DC14A";
    // The cycle's data updates sent at once on the player's connection, as a client's connection
    // pool pipelines independent calls; 1 = each waits for the answer of the one before.
    int pipeline = 3;
    // Threads driving the players' connections, each many players at once without blocking.
    int threads = 4;
};

struct BackendLoadResult {
    double loginsPerSecond = 0;
    double updatesPerSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    long errors = 0;
    std::string error;
};

// Each player repeats: guest login, full data load, three data updates, until the time is up.
BackendLoadResult RunBackendLoad(const BackendLoadOptions& options);

} // namespace dc::loadgen
