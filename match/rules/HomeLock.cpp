#include "match/rules/HomeLock.h"

#include "match/rules/Moves.h"

namespace dc::rules {
namespace {

bool AnyMove(const Board& board) {
    for (int seat = 0; seat < board.seatCount; ++seat) {
        if (!board.seats[size_t(seat)].inPlay) continue;
        for (int value = 1; value <= 6; ++value)
            if (LegalMoves(board, seat, value) != 0) return true;
    }
    return false;
}

} // namespace

bool HomeEntryLocked(const Board& board) {
    if (!board.homeCondition || AnyMove(board)) return false;
    Board allowed = board;
    for (Seat& seat : allowed.seats)
        seat.canEnterHome = true;
    return AnyMove(allowed);
}

bool LiftHomeEntryLock(Board& board) {
    if (!HomeEntryLocked(board)) return false;
    for (int seat = 0; seat < board.seatCount; ++seat)
        if (board.seats[size_t(seat)].inPlay) board.seats[size_t(seat)].canEnterHome = true;
    return true;
}

} // namespace dc::rules
