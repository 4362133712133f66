#include "match/rules/Choice.h"

namespace dc::rules {

int MoveScore(const Board& board, int seat, int index, int steps) {
    const Seat& s = board.seats[size_t(seat)];
    return detail::Score(board, s, seat, index, steps, detail::SeatFacts(board, s, steps));
}

} // namespace dc::rules
