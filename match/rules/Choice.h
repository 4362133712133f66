#pragma once

#include "match/rules/Board.h"

#include <bit>

namespace dc::rules {

// A computer seat's value of moving pawn `pawn` of `seat` (the seat on turn) with `steps`; the
// first rule that applies gives the score. Only meaningful for a move the rules allow.
int MoveScore(const Board& board, int seat, int pawn, int steps);

// The computer seat's choice among the pawns of `candidates` (bit p for pawn p, at least one):
// the first pawn in array order with the highest score; a later one wins only with a strictly
// higher score.
int ChooseByScore(const Board& board, int seat, unsigned candidates, int steps);

// The pawn a roll moves without a choice, or -1 when there is a choice (or nothing to move):
// the only movable pawn, or the non-main pawn of a joint whose partners are the only movable ones.
inline int ForcedMove(const Board& board, int seat, unsigned candidates) {
    if (candidates == 0) return -1;
    const int first = std::countr_zero(candidates);
    const unsigned others = candidates & (candidates - 1);
    if (others == 0) return first;
    if (others & (others - 1)) return -1; // three or more
    const int last = std::countr_zero(others);
    const Pawn& pawn = board.pawn(seat, last);
    if (pawn.partner != first) return -1;
    return pawn.main ? first : last;
}

} // namespace dc::rules
