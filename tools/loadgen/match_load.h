#pragma once

#include <cstdint>
#include <string>

namespace dc::loadgen {

struct MatchLoadOptions {
    int matches = 10;
    int devices = 4; // seats of each match: 2 or 4
    int humans = 0;  // client worlds per match; the other seats are computer seats (0: all human)
    double timeScale = 20;
    int parallel = 16; // matches played at once, one thread each
    // A running dicecourt-server: its back-end ("http://HOST:PORT") and relay ("HOST:PORT").
    // Both empty: start them in this process.
    std::string backend;
    std::string relay;
    std::string appId;            // relay application id the back-end issues tokens for
    double matchTimeLimit = 3600; // clock seconds after which a match counts as hung
    // The fraction of client worlds that drop out of their match: each is sent to the background
    // at a random clock moment of the first `chaosWindow` seconds after the start and stays there
    // (its relay connection ends after the random match's background timeout).
    double chaos = 0;
    double chaosWindow = 900;
};

struct MatchLoadResult {
    int matches = 0;
    int completed = 0;    // every device reached its finish window
    int desynced = 0;     // the devices' match records or finish windows differ
    int unverified = 0;   // a device's match record does not follow from the rules
    int errors = 0;       // set-up failures and matches that did not end
    int abandoned = 0;    // every device of the match dropped out
    int seatsDropped = 0; // devices whose relay connection ended when they dropped out
    int coinErrors = 0;   // players whose coins or statistics on the back-end do not add up
    double seconds = 0;
    double p99EventMs = 0;
    std::string firstError;
};

// N online matches over the back-end and the relay, `parallel` at once, each with a world per
// human device on a scaled clock, set up by the product's matchmaking; the devices of a match are
// compared record for record at its end, each device's record is replayed through the rules, and
// each player's coins and statistics on the back-end are checked against the match.
MatchLoadResult RunMatchLoad(const MatchLoadOptions& options);

std::string MatchLoadJson(const MatchLoadResult& result);

} // namespace dc::loadgen
