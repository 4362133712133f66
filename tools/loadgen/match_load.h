#pragma once

#include <cstdint>
#include <string>

namespace dc::loadgen {

struct MatchLoadOptions {
    int matches = 10;
    int devices = 4; // seats of each match: 2 or 4
    int humans = 0;  // client worlds per match; the other seats are computer seats (0: all human)
    double timeScale = 20;
    int parallel = 16;            // matches played at once, one thread each
    std::string server;           // HOST:PORT of a relay; empty: start one in this process
    std::string tokenKey;         // of that relay; empty: DC_RELAY_TOKEN_KEY
    std::string appId;            // relay application id the tokens are issued for
    double matchTimeLimit = 3600; // clock seconds after which a match counts as hung
};

struct MatchLoadResult {
    int matches = 0;
    int completed = 0; // every device reached its finish window
    int desynced = 0;  // the devices' match records or finish windows differ
    int errors = 0;    // set-up failures and matches that did not end
    double seconds = 0;
    double p99EventMs = 0;
    std::string firstError;
};

// N online matches over the relay, `parallel` at once, each with a world per human device on a
// scaled clock; the devices of a match are compared record for record at its end.
MatchLoadResult RunMatchLoad(const MatchLoadOptions& options);

std::string MatchLoadJson(const MatchLoadResult& result);

} // namespace dc::loadgen
