#pragma once

// Board states for the rules tests, built in a few lines: two seats sit in slots 0 and 2, four
// in slots 0..3, so seat 0's path entry is its track square.

#include "match/rules/Board.h"

namespace dc::rules {

struct TestBoard {
    explicit TestBoard(MyGameMode mode, int seats = 2);

    // Puts a pawn on its own path entry (-1 the yard) as if it had walked there.
    TestBoard& Place(int seat, int pawn, int entry);
    // Puts a pawn on track square T`track`.
    TestBoard& PlaceOnTrack(int seat, int pawn, int track);
    // Places two pawns on one entry and joins them; `main` arrived second.
    TestBoard& PlaceJoint(int seat, int main, int other, int entry);
    TestBoard& PlaceJointOnTrack(int seat, int main, int other, int track);
    TestBoard& AllowHome(int seat);
    int EntryOfTrack(int seat, int track) const;

    Board board;
};

} // namespace dc::rules
