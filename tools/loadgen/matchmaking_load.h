#pragma once

#include <map>
#include <string>

namespace dc::loadgen {

struct MatchmakingLoadOptions {
    int clients = 8;
    double seconds = 10; // real seconds of queueing; matches under way then play to their end
    // Weights of what a client queues for: two- and four-seat random matches and private rooms
    // (a private room is made by one client and joined by code by the next private one).
    std::string mix = "two=45,four=35,private=20";
    double timeScale = 20; // clock seconds per real second
    int threads = 4;       // that tick the client worlds
    // Each client world runs a frame when one is due or a message arrives (as the headless
    // client does), at most one per this many real milliseconds.
    double frameMs = 1;
    double loginsPerSecond = 200; // clients starting per second (0: all at once)
    // A running dicecourt-server (see OnlineServices); empty: start one in this process.
    std::string backend;
    std::string relay; // HOST:PORT, or a cluster's relay nodes separated by commas
    // The services started here: their lobby in this Redis, on this many relay nodes.
    std::string redisUrl;
    int relayNodes = 1;
    std::string appId;
    double queueLimit = 60;   // real seconds a client may wait for its match (and to log in, to leave)
    double matchLimit = 600;  // real seconds a match may take
    std::string desyncFolder; // when given, each device's record of every desynced match goes there
};

struct MatchmakingLoadResult {
    int clients = 0;
    int matchesFormed = 0; // match scenes started by a room's master
    int computerSeats = 0; // in those matches
    double timeToMatchP50Ms = 0;
    double timeToMatchP99Ms = 0;
    int completed = 0; // matches whose every human device reached its finish window
    int desynced = 0;  // of those, matches whose devices' records differ
    int errors = 0;    // failed logins, lost connections, queues and matches over their limit
    double seconds = 0;
    long clientFrames = 0; // frames the client worlds ran
    int loginRetries = 0;  // logins started again after one failed or hung (not errors unless the last)
    std::string firstError;
    std::map<std::string, int> errorKinds; // the errors by what went wrong
    std::string firstDesync;               // the room and the first differing record lines
};

// N client worlds log in, queue by the mix, play each match to its end and queue again until
// `seconds` have passed.
MatchmakingLoadResult RunMatchmakingLoad(const MatchmakingLoadOptions& options);

std::string MatchmakingLoadJson(const MatchmakingLoadResult& result);

} // namespace dc::loadgen
