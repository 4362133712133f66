#include "app/assets/BoardGeometry.h"

#include <array>

namespace dc::assets {
namespace {

// A quarter turn clockwise on screen, about the board's centre.
Point Rotate(Point p, int quarterTurns) {
    for (int i = 0; i < quarterTurns; ++i)
        p = {kBoardCells - p.y, p.x};
    return p;
}

Point Cell(int column, int row) {
    return {column + 0.5f, row + 0.5f};
}

// Slot 0's quarter of the track, T0..T12: up the bottom arm's left column,
// then left along the left arm's bottom row and up its end.
const std::array<Point, 13> kFirstQuarter = {Cell(6, 13), Cell(6, 12), Cell(6, 11), Cell(6, 10), Cell(6, 9),
                                             Cell(5, 8),  Cell(4, 8),  Cell(3, 8),  Cell(2, 8),  Cell(1, 8),
                                             Cell(0, 8),  Cell(0, 7),  Cell(0, 6)};

int Wrap(int value, int modulus) {
    return ((value % modulus) + modulus) % modulus;
}

} // namespace

Point TrackSquare(int t) {
    t = Wrap(t, kTrackSquares);
    return Rotate(kFirstQuarter[std::size_t(t % 13)], t / 13);
}

Point HomeStretchSquare(int slot, int i) {
    return Rotate(Cell(7, 13 - i), Wrap(slot, 4));
}

Point HomeSquare(int slot) {
    return Rotate({7.5f, 8.5f}, Wrap(slot, 4));
}

Point YardSpot(int slot, int pawn) {
    static constexpr std::array<Point, 4> kSpots = {Point{2, 11}, Point{4, 11}, Point{2, 13}, Point{4, 13}};
    return Rotate(kSpots[std::size_t(Wrap(pawn, 4))], Wrap(slot, 4));
}

Point PathSquare(int slot, int entry) {
    if (entry <= 50) return TrackSquare(13 * slot + entry);
    if (entry <= 55) return HomeStretchSquare(slot, entry - 51);
    return HomeSquare(slot);
}

bool IsStartSquare(int t) {
    return Wrap(t, kTrackSquares) % 13 == 0;
}
bool IsStarSquare(int t) {
    return Wrap(t, kTrackSquares) % 13 == 8;
}
int StartSquareSlot(int t) {
    return IsStartSquare(t) ? Wrap(t, kTrackSquares) / 13 : -1;
}

Point BoardToCentred(Point cell, float boardSize) {
    float unit = boardSize / kBoardCells;
    return {(cell.x - kBoardCells / 2.0f) * unit, (kBoardCells / 2.0f - cell.y) * unit};
}

} // namespace dc::assets
