#pragma once

#include "match/MatchRecorder.h"
#include "match/MyGameMode.h"
#include "match/MyGameType.h"
#include "match/PolicyPlayer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace dc {

class World;

struct SimOptions {
    MyGameMode mode = MyGameMode::Classic;
    MyGameType type = MyGameType::TwoPlayer;
    std::uint64_t seed = 1;
    int stake = 500;
    PolicyPlayer::Policy policy = PolicyPlayer::Policy::Best;
    // A match in which no seat has moved for this many turns in a row is locked for good.
    int stallTurns = 200;
    // Virtual seconds after which a match that neither ended nor stalled counts as hung.
    double matchTimeLimit = 24 * 3600;
};

enum class MatchOutcome { Ended, Stalled, Hung };

// Offline matches headless on the virtual clock, each in a fresh "GameScene" of one world,
// against the embedded services in a temporary folder. The local seat is a PolicyPlayer; the
// others are computer seats. The same options give the same matches.
class Simulator {
public:
    // Starts the services and logs a guest in; throws std::runtime_error when that fails.
    explicit Simulator(SimOptions options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Receives every record line; nullptr turns records off. The local guest's back-end id, new
    // with every run, is written as "local" so that runs with one seed give the same records.
    void SetRecordSink(MatchRecorder::Sink sink);
    // Plays one match to its finish window, a stall (then writes {"e":"stalled"}) or the time
    // limit.
    MatchOutcome PlayMatch();

    World& world();
    double virtualSeconds() const;
    // Error lines the world logged since the guest logged in, and the first of them.
    int errorCount() const;
    const std::string& firstError() const;

private:
    struct Parts;
    SimOptions options_;
    std::unique_ptr<Parts> parts_;
};

} // namespace dc
