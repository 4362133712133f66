/*
 * Sets up board states for tests by writing pawns and squares together. The placing methods go
 * through `Place`, which keeps each pawn's entry in step with the square that holds it. They
 * return the board, so calls can be chained.
 */
#include "match/rules/TestBoard.h"

#include "match/BoardLayout.h"

namespace dc::rules {

TestBoard::TestBoard(MyGameMode mode, int seats) : board(NewBoard(mode, seats)) {}

TestBoard& TestBoard::Place(int seat, int index, int entry) {
    Pawn& pawn = board.pawn(seat, index);
    // Must run before the entry is overwritten, since the old entry is what finds the square to
    // clear.
    if (pawn.entry >= 0) board.SquareAt(seat, pawn.entry).Remove(IdOf(seat, index));
    pawn.entry = std::int8_t(entry);
    if (entry >= 0) board.SquareAt(seat, entry).Add(IdOf(seat, index));
    return *this;
}

int TestBoard::EntryOfTrack(int seat, int track) const {
    for (int entry = 0; entry <= kLastOpenEntry; ++entry)
        if (board.SquareOf(seat, entry) == track) return entry;
    return -1;
}

TestBoard& TestBoard::PlaceOnTrack(int seat, int pawn, int track) {
    return Place(seat, pawn, EntryOfTrack(seat, track));
}

TestBoard& TestBoard::PlaceJoint(int seat, int main, int other, int entry) {
    Place(seat, other, entry);
    Place(seat, main, entry);
    // `Place` changes only the entry, so the link is written afterwards. `PlaceJoint(0, 2, 1, 5)`
    // leaves pawn 2 as {5, 1, true} and pawn 1 as {5, 2, false}.
    board.pawn(seat, main) = Pawn{std::int8_t(entry), std::int8_t(other), true};
    board.pawn(seat, other) = Pawn{std::int8_t(entry), std::int8_t(main), false};
    return *this;
}

TestBoard& TestBoard::PlaceJointOnTrack(int seat, int main, int other, int track) {
    return PlaceJoint(seat, main, other, EntryOfTrack(seat, track));
}

TestBoard& TestBoard::AllowHome(int seat) {
    board.seats[size_t(seat)].canEnterHome = true;
    return *this;
}

} // namespace dc::rules
