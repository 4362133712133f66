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

bool SeatMoves(const Board& board, int seat) {
    for (int value = 1; value <= 6; ++value)
        if (LegalMoves(board, seat, value) != 0) return true;
    return false;
}

int PawnsLeft(const Board& board, int seat) {
    return kPawnsPerSeat - PawnsHome(board, seat);
}

// A square of `owner`'s that no pawn of another seat can land on or pass, now or later: a joint
// of `owner` listed first (a blockade), with more pawns besides it or, when it stands alone, no
// other seat in play able to form the joint that alone could capture it.
bool LastingBlockade(const Board& board, const Square& square, int owner, bool othersFormNoJoint) {
    if (square.count < 2 || SeatOf(square.pawns[0]) != owner || board.pawn(square.pawns[0]).partner < 0)
        return false;
    return square.count > 2 || othersFormNoJoint;
}

// Seat `stuck`, which cannot move, keeps every other seat from finishing for good: all of its
// unfinished pawns stand in lasting blockades (nobody can capture them, and it never moves
// again), and a lasting blockade stands on the way home of every unfinished pawn of every other
// seat in play. Without lifting the condition two or more other seats would only capture each
// other in front of it for ever.
bool BlocksTheOthersForGood(const Board& board, int stuck) {
    bool othersFormNoJoint = true;
    int others = 0;
    for (int seat = 0; seat < board.seatCount; ++seat) {
        if (seat == stuck || !board.seats[size_t(seat)].inPlay) continue;
        ++others;
        if (PawnsLeft(board, seat) > 1) othersFormNoJoint = false;
    }
    // A single other seat has nobody to capture but the stuck seat, which it cannot: its pawns
    // come to a stop in front of the blockade, and then the lock of a board where nobody moves
    // lifts.
    if (others < 2) return false;
    for (const Pawn& pawn : board.seats[size_t(stuck)].pawns)
        if (pawn.entry != kHome &&
            (pawn.entry < 0 ||
             !LastingBlockade(board, board.SquareAt(stuck, pawn.entry), stuck, othersFormNoJoint)))
            return false;
    for (int seat = 0; seat < board.seatCount; ++seat) {
        if (seat == stuck || !board.seats[size_t(seat)].inPlay) continue;
        for (const Pawn& pawn : board.seats[size_t(seat)].pawns) {
            if (pawn.entry == kHome) continue;
            bool blocked = false;
            for (int next = pawn.entry + 1; next <= kHome && !blocked; ++next)
                blocked = LastingBlockade(board, board.SquareAt(seat, next), stuck, othersFormNoJoint);
            if (!blocked) return false;
        }
    }
    return true;
}

Board AllowedHome(const Board& board) {
    Board allowed = board;
    for (Seat& seat : allowed.seats)
        seat.canEnterHome = true;
    return allowed;
}

} // namespace

bool HomeEntryLocked(const Board& board) {
    if (!board.homeCondition) return false;
    if (!AnyMove(board)) return AnyMove(AllowedHome(board));
    // The other seats still move, but only round and round in front of a seat that can go no
    // further and that nobody can pass (its joints on its last track squares, say).
    for (int seat = 0; seat < board.seatCount; ++seat) {
        if (!board.seats[size_t(seat)].inPlay || SeatMoves(board, seat)) continue;
        if (SeatMoves(AllowedHome(board), seat) && BlocksTheOthersForGood(board, seat)) return true;
    }
    return false;
}

bool LiftLockedHomeEntry(Board& board) {
    if (!HomeEntryLocked(board)) return false;
    for (int seat = 0; seat < board.seatCount; ++seat)
        if (board.seats[size_t(seat)].inPlay) board.seats[size_t(seat)].canEnterHome = true;
    return true;
}

} // namespace dc::rules
