#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace dc::loadgen {

// The services under attack, all on one loopback host.
struct HostileTarget {
    std::string host = "127.0.0.1";
    int backend = 0, maker = 0, relay = 0;
    std::string makerKey, makerSecret;
    std::string rangeFile;   // a file the maker's server serves under /files/ (the range attack)
    int64_t dailyLimit = -1; // the "*" limit of Gem on the maker's server, when known
};

// What an attack did, what came of it, and whether the service held (the attack got nothing it
// should not: no second payment, no hour-long connection, no unbounded body).
struct AttackReport {
    nlohmann::json tried;
    nlohmann::json outcome;
    bool held = true;
};

// One way a hostile client tries to take a service down or make it pay twice. Each runs for
// about `seconds`, from loopback addresses of its own (127.3.N.x), so that the caps per address
// meet it and not the normal players.
struct Attack {
    const char* name;
    AttackReport (*run)(const HostileTarget& target, double seconds);
};

const std::vector<Attack>& Attacks();

// Their groups, one file each.
AttackReport SlowHeads(const HostileTarget& target, double seconds);
AttackReport IdleConnections(const HostileTarget& target, double seconds);
AttackReport ChunkedUploads(const HostileTarget& target, double seconds);
AttackReport OverlappingRanges(const HostileTarget& target, double seconds);
AttackReport TwoContentLengths(const HostileTarget& target, double seconds);
AttackReport ThrowawayLogins(const HostileTarget& target, double seconds);
AttackReport RandomResetTokens(const HostileTarget& target, double seconds);
AttackReport SignedReplay(const HostileTarget& target, double seconds);
AttackReport MadeUpSources(const HostileTarget& target, double seconds);
AttackReport SilentRelayPeers(const HostileTarget& target, double seconds);

} // namespace dc::loadgen
