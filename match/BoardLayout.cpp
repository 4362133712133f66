/*
 * Maps a slot's path entries to board square numbers and back to their meaning, and tells which
 * squares are protected. DescribeSquare reverses the numbering PathSquare produces, so the two
 * must change together.
 */
#include "match/BoardLayout.h"

namespace dc::board {

int PathSquare(int slot, int entry) {
    if (entry <= 50) return (13 * slot + entry) % kTrackSquares;
    // Slot 2 at entry 51 gives 52 + 5 * 2 + 0 = 62.
    if (entry < kHomeEntry) return kTrackSquares + kHomeStretchSquares * slot + (entry - 51);
    return kTrackSquares + kSlots * kHomeStretchSquares + slot;
}

SquareInfo DescribeSquare(int square) {
    if (square < kTrackSquares) return {SquareKind::Track, square % 13 == 0 ? square / 13 : -1, square};
    // Square 63 leaves 11, which is slot 2 (11 / 5) and index 1 (11 % 5).
    int stretch = square - kTrackSquares;
    if (stretch < kSlots * kHomeStretchSquares)
        return {SquareKind::HomeStretch, stretch / kHomeStretchSquares, stretch % kHomeStretchSquares};
    return {SquareKind::Home, stretch - kSlots * kHomeStretchSquares, 0};
}

bool IsProtectedSquare(int square) {
    SquareInfo info = DescribeSquare(square);
    if (info.kind == SquareKind::Home) return true;
    // Must come before the slot test, since stretch squares also have an owner slot.
    if (info.kind == SquareKind::HomeStretch) return false;
    return info.slot >= 0 || IsStarSquare(square);
}

int StartSquare(int slot) {
    return PathSquare(slot, 0);
}

bool IsStarSquare(int square) {
    return square >= 0 && square < kTrackSquares && square % 13 == 8;
}

} // namespace dc::board
