#pragma once

#include "match/BotMoves.h"
#include "match/MatchRecorder.h"
#include "match/rules/Board.h"
#include "match/rules/Choice.h"
#include "match/rules/Finish.h"
#include "match/rules/Moves.h"
#include "match/rules/Turn.h"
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
        void Skip(int draws) { state += std::uint64_t(draws) * kIncrement; }
        static constexpr std::uint64_t kIncrement = 0x9e3779b97f4a7c15ull;
    };

    void DrawSequences();
    void RecordStart(int first);
    // The local seat's choice by the First or Random policy (Best chooses as computer seats do).
    int LocalChoice(unsigned candidates);
    void RecordMove(int seat, int pawn, int value, const rules::Move& move);
    void RecordFinish(const rules::Standings& standings, std::size_t ranked);

    SimOptions options_;
    Random random_;
    int seatCount_;
    std::array<int, rules::kMaxSeats> slots_{}; // of each seat
    rules::Board emptyBoard_;                   // every match starts from a copy
    rules::StepTable steps_;                    // of the board's paths
    std::array<int, kBotSequenceLength> diceValues_{};
    BotSequences sequences_; // the drawn sequences as the record shows them; only with a record
    MatchRecorder recorder_;
    bool recording_ = false;
};

} // namespace dc
