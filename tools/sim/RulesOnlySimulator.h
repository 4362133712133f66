#pragma once

#include "match/BotMoves.h"
#include "match/MatchRecorder.h"
#include "match/rules/Board.h"
#include "tools/sim/Simulator.h"

#include <array>
#include <cstdint>

namespace dc {

// Whole offline matches on the board's rules alone: no world, no frames, no services. The seats
// and policies are the full simulator's (the local seat plays by its policy, the others are
// computer seats playing from the shared sequences), and the records have its format, so they
// pass the same verification. Randomness comes from one seeded source, drawn in a fixed order:
// the sequences, the first seat, then the local seat's rolls and random choices.
class RulesOnlySimulator {
public:
    explicit RulesOnlySimulator(SimOptions options);

    // Receives every record line; nullptr (the default) keeps no record, for speed.
    void SetRecordSink(MatchRecorder::Sink sink);
    MatchOutcome PlayMatch();

private:
    struct Random {
        std::uint64_t state;
        std::uint64_t Next();
        int Below(int bound); // uniform in [0, bound)
    };

    SimOptions options_;
    Random random_;
    int seatCount_;
    std::array<int, rules::kMaxSeats> slots_{}; // of each seat
    rules::Board emptyBoard_;                   // every match starts from a copy
    BotSequences sequences_;                    // drawn anew for each match
    MatchRecorder recorder_;
    bool recording_ = false;
};

} // namespace dc
