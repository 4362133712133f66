/*
 * Scores one move straight from the board, and fills a table of path steps so that a frequent
 * chooser can look them up.
 */
#include "match/rules/Choice.h"

namespace dc::rules {

int MoveScore(const Board& board, int seat, int index, int steps) {
    const Seat& s = board.seats[size_t(seat)];
    const Pawn& pawn = s.pawns[size_t(index)];
    return detail::ScoreOf(board, detail::StepOf(board, s, pawn.entry, detail::Walked(pawn, steps)), seat,
                           detail::SeatFacts(board, s, steps));
}

StepTable::StepTable(const Board& board) {
    // Row 0 is the yard (entry -1); the spare walk 7 repeats walk 6.
    for (int seat = 0; seat < board.seatCount; ++seat)
        for (int entry = -1; entry < kPathEntries; ++entry)
            for (int walked = 0; walked < kWalks; ++walked)
                steps_[size_t(seat)][size_t((entry + 1) * kWalks + walked)] =
                    detail::StepOf(board, board.seats[size_t(seat)], entry, std::min(walked, 6));
}

} // namespace dc::rules
