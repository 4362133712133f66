#pragma once

#include "match/rules/Board.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>

namespace dc::rules {

// A computer seat's value of moving pawn `pawn` of `seat` (the seat on turn) with `steps`; the
// first rule that applies gives the score. Only meaningful for a move the rules allow.
int MoveScore(const Board& board, int seat, int pawn, int steps);

namespace detail {

// What decides a move's score, one bit each.
enum ScoreFact : unsigned {
    kStandsProtected = 1u << 0, // the pawn leaves a protected square
    kOccupied = 1u << 1,        // the destination lists a pawn
    kOwnPawnThere = 1u << 2,    // ... one of the seat's own
    kToProtected = 1u << 3,     // the destination is a protected square
    kReachesHome = 1u << 4,
    kPastHome = 1u << 5,  // not a legal move; never offered
    kQuickHome = 1u << 6, // Quick, after the seat's first capture
    kFromYard = 1u << 7,
    kRolledSix = 1u << 8,
    kNotCandidate = 1u << 9, // the rules do not allow the move: below every score
    kScoreFacts = 1u << 10,  // the number of combinations
};

inline constexpr int kNoScore = -(1 << 13);

// The computer's rows in order; the first that applies gives the score.
constexpr int ScoreOfFacts(unsigned facts) {
    if (facts & kFromYard) return facts & kRolledSix ? 300 : 0;
    if (facts & kQuickHome) return 500;
    if (facts & kPastHome) return 0;
    if (facts & kReachesHome) return 1000;
    if (!(facts & kStandsProtected) && (facts & kToProtected)) return 400;
    if (facts & kOwnPawnThere) return 700;
    if (facts & kOccupied) return 500;
    if (facts & kStandsProtected) return -100;
    return 0;
}

// Which row applies is as random as the dice: the facts are gathered without a branch and the
// score looked up, as a mispredicted branch costs more than gathering every fact.
inline constexpr auto kScores = [] {
    std::array<std::int16_t, kScoreFacts> scores{};
    for (unsigned facts = 0; facts < kScoreFacts; ++facts)
        scores[facts] = std::int16_t(facts & kNotCandidate ? kNoScore : ScoreOfFacts(facts));
    return scores;
}();

// The facts of a step that depend only on the seat's path, and the square it ends on.
struct Step {
    std::uint8_t target = 0; // the destination's square (home's for a step past home)
    std::uint8_t facts = 0;  // kStandsProtected, kToProtected, kReachesHome, kPastHome, kFromYard
};

// The step of a pawn at `entry` (-1 in the yard) walking `walked` entries (at most six). Safe
// for any entry: the squares looked at stay on the pawn's path.
inline Step StepOf(const Board& board, const Seat& s, int entry, int walked) {
    const bool inYard = entry < 0;
    const int from = inYard ? 0 : entry;
    const int destination = from + walked;
    const int target = s.path[size_t(std::min(destination, kHome))];
    const unsigned facts = unsigned(board.protectedSquare[s.path[size_t(from)]]) |
                           unsigned(board.protectedSquare[size_t(target)]) << 3 |
                           unsigned(destination == kHome) << 4 | unsigned(destination > kHome) << 5 |
                           unsigned(inYard) << 7;
    return {std::uint8_t(target), std::uint8_t(facts)};
}

// A joint walks half the steps.
inline int Walked(const Pawn& pawn, int steps) {
    return steps >> unsigned(pawn.partner >= 0);
}

// The score of a step of seat `seat`: its path's facts, the seat's (`seatFacts`: kQuickHome and
// kRolledSix) and those of the pawns on the destination. Meaningful for a move the rules allow.
inline int ScoreOf(const Board& board, Step step, int seat, unsigned seatFacts) {
    const Square& square = board.squares[step.target];
    return kScores[seatFacts | step.facts | unsigned(square.count != 0) << 1 |
                   unsigned(square.ofSeat[size_t(seat)] != 0) << 2];
}

inline unsigned SeatFacts(const Board& board, const Seat& seat, int steps) {
    return unsigned(board.mode == MyGameMode::Quick && seat.canEnterHome) << 6 | unsigned(steps == 6) << 8;
}

// The larger of two keys, without a branch (keys are small).
inline int Larger(int a, int b) {
    const int difference = a - b;
    return b + (difference & ~(difference >> 31));
}

// The choice among the candidates, each pawn's step given by `stepOf(pawn)`. One key per
// candidate: the score, then the earlier pawn among equal scores. The largest key wins.
template <class StepOfPawn>
inline __attribute__((always_inline)) int Choose(const Board& board, int seat, unsigned candidates, int steps,
                                                 StepOfPawn stepOf) {
    const unsigned seatFacts = SeatFacts(board, board.seats[size_t(seat)], steps);
    // Every pawn is scored, candidate or not: a loop over the candidates alone ends after as
    // many rounds as the dice allow moves, a branch as random as the dice. Keys are compared
    // arithmetically, as the compiler turns a choice of two values into a branch.
    const auto key = [&](int pawn) {
        const unsigned notCandidate = (~candidates >> pawn & 1u) * kNotCandidate;
        return ScoreOf(board, stepOf(pawn), seat, seatFacts | notCandidate) * kPawnsPerSeat +
               (kPawnsPerSeat - 1 - pawn);
    };
    static_assert(kPawnsPerSeat == 4);
    const int best = Larger(Larger(key(0), key(1)), Larger(key(2), key(3)));
    return candidates == 0 ? -1 : kPawnsPerSeat - 1 - (best & (kPawnsPerSeat - 1));
}

} // namespace detail

// Every step of every seat's path, looked up rather than worked out each time: for a caller
// that chooses at nearly every roll. Holds for the boards with the paths of the one it is
// built from.
class StepTable {
public:
    static constexpr int kWalks = 8; // 0 to 6 entries, one more for a cheap stride
    using SeatSteps = std::array<detail::Step, (kPathEntries + 1) * kWalks>;

    explicit StepTable(const Board& board);
    // A seat's steps by (entry + 1) * kWalks + walked.
    const SeatSteps& of(int seat) const { return steps_[size_t(seat)]; }

private:
    std::array<SeatSteps, kMaxSeats> steps_{};
};
// The computer seat's choice among the pawns of `candidates` (bit p for pawn p, at least one):
// the first pawn in array order with the highest score; a later one wins only with a strictly
// higher score.
inline int ChooseByScore(const Board& board, int seat, unsigned candidates, int steps) {
    const Seat& s = board.seats[size_t(seat)];
    return detail::Choose(board, seat, candidates, steps, [&](int pawn) {
        const Pawn& moving = s.pawns[size_t(pawn)];
        return detail::StepOf(board, s, moving.entry, detail::Walked(moving, steps));
    });
}
// The same with the steps looked up in `table`, built for the board's paths. Always inline: the
// rules-only simulator chooses at most of its rolls, and a call cost it more than the choice.
inline __attribute__((always_inline)) int ChooseByScore(const Board& board, const StepTable& table, int seat,
                                                        unsigned candidates, int steps) {
    const Pawn* pawns = board.seats[size_t(seat)].pawns.data();
    const detail::Step* seatSteps = table.of(seat).data();
    const auto stepOf = [&](int pawn, int walked) {
        return seatSteps[size_t((pawns[pawn].entry + 1) * StepTable::kWalks + walked)];
    };
    // Without joints every pawn walks the steps rolled.
    if (!board.joints)
        return detail::Choose(board, seat, candidates, steps, [&](int pawn) { return stepOf(pawn, steps); });
    return detail::Choose(board, seat, candidates, steps,
                          [&](int pawn) { return stepOf(pawn, detail::Walked(pawns[pawn], steps)); });
}

// The pawn of a lone candidate, by candidates (bit p for pawn p): -1 for none or several.
inline constexpr auto kLoneCandidate = [] {
    std::array<std::int8_t, 1u << kPawnsPerSeat> lone{};
    for (unsigned candidates = 0; candidates < lone.size(); ++candidates)
        lone[candidates] = std::int8_t(std::popcount(candidates) == 1 ? std::countr_zero(candidates) : -1);
    return lone;
}();

// The pawn a roll moves without a choice, or -1 when there is a choice (or nothing to move):
// the only movable pawn, or the non-main pawn of a joint whose partners are the only movable ones.
inline int ForcedMove(const Board& board, int seat, unsigned candidates) {
    // Joints form only on a board with joints; elsewhere this is a look-up, without a branch on
    // the dice.
    if (!board.joints || std::popcount(candidates) != 2) return kLoneCandidate[candidates];
    const int first = std::countr_zero(candidates);
    const int last = std::countr_zero(candidates & (candidates - 1));
    const Pawn& pawn = board.pawn(seat, last);
    if (pawn.partner != first) return -1;
    return pawn.main ? first : last;
}

} // namespace dc::rules
