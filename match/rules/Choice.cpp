#include "match/rules/Choice.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace dc::rules {

namespace {

bool QuickHome(const Board& board, const Seat& seat) {
    return board.mode == MyGameMode::Quick && seat.canEnterHome;
}

// MoveScore of pawn `index` of seat `s` (number `seat`); `quickHome` is QuickHome of the seat.
// Written without branches on the board: which rule applies is as random as the dice, and a
// mispredicted branch costs more than computing every row. Safe for any pawn and value (the
// squares looked at stay on the pawn's path); meaningful for a move the rules allow.
inline int Score(const Board& board, const Seat& s, int seat, int index, int steps, bool quickHome) {
    const Pawn& pawn = s.pawns[size_t(index)];
    const bool inYard = pawn.entry < 0;
    const int from = inYard ? 0 : pawn.entry;
    const int walked = pawn.partner >= 0 ? steps / 2 : steps;
    const int destination = from + walked;
    const int target = s.path[size_t(std::min(destination, kHome))];
    const bool standsProtected = board.protectedSquare[s.path[size_t(from)]];
    const Square& square = board.squares[size_t(target)];
    // The rows from the last to the first, each one that applies replacing the score: the
    // first row that applies wins.
    int score = standsProtected ? -100 : 0;
    score = square.count > 0 ? 500 : score;
    score = square.ofSeat[size_t(seat)] > 0 ? 700 : score;
    score = !standsProtected && board.protectedSquare[size_t(target)] ? 400 : score;
    score = destination == kHome ? 1000 : score;
    score = destination > kHome ? 0 : score; // not a legal move; never offered
    score = quickHome ? 500 : score;
    return inYard ? (steps == 6 ? 300 : 0) : score;
}

} // namespace

int MoveScore(const Board& board, int seat, int index, int steps) {
    const Seat& s = board.seats[size_t(seat)];
    return Score(board, s, seat, index, steps, QuickHome(board, s));
}

int ChooseByScore(const Board& board, int seat, unsigned candidates, int steps) {
    // One key per candidate: the score, then the earlier pawn among equal scores. The largest
    // key wins.
    const Seat& s = board.seats[size_t(seat)];
    const bool quickHome = QuickHome(board, s);
    int best = std::numeric_limits<int>::min();
    for (unsigned left = candidates; left != 0; left &= left - 1) {
        const int pawn = std::countr_zero(left);
        best = std::max(best, Score(board, s, seat, pawn, steps, quickHome) * kPawnsPerSeat +
                                  (kPawnsPerSeat - 1 - pawn));
    }
    return candidates == 0 ? -1 : kPawnsPerSeat - 1 - (best & (kPawnsPerSeat - 1));
}

} // namespace dc::rules
