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

// Slot 0's quarter of the track, from its start square on: up the bottom arm's left column,
// then left along the left arm's bottom row and up its end. Each slot's quarter is slot 0's
// turned about the centre.
constexpr int kQuarter = kTrackSquares / board::kSlots;
const std::array<Point, kQuarter> kFirstQuarter = {
    Cell(6, 13), Cell(6, 12), Cell(6, 11), Cell(6, 10), Cell(6, 9), Cell(5, 8), Cell(4, 8),
    Cell(3, 8),  Cell(2, 8),  Cell(1, 8),  Cell(0, 8),  Cell(0, 7), Cell(0, 6)};

int Wrap(int value, int modulus) {
    return ((value % modulus) + modulus) % modulus;
}

} // namespace

Point TrackSquare(int t) {
    t = Wrap(t, kTrackSquares);
    // Every slot's quarter begins at its start square.
    const int slot = t / kQuarter;
    return Rotate(kFirstQuarter[std::size_t(t - board::StartSquare(slot))], slot);
}

Point HomeStretchSquare(int slot, int i) {
    return Rotate(Cell(7, 13 - i), Wrap(slot, 4));
}

Point HomeSquare(int slot) {
    return Rotate({7.5f, 8.5f}, Wrap(slot, 4));
}

Point SquareCell(int square) {
    const board::SquareInfo info = board::DescribeSquare(square);
    switch (info.kind) {
    case board::SquareKind::HomeStretch:
        return HomeStretchSquare(info.slot, info.index);
    case board::SquareKind::Home:
        return HomeSquare(info.slot);
    default:
        return TrackSquare(info.index);
    }
}

Point YardSpot(int slot, int pawn) {
    static constexpr std::array<Point, 4> kSpots = {Point{2, 11}, Point{4, 11}, Point{2, 13}, Point{4, 13}};
    return Rotate(kSpots[std::size_t(Wrap(pawn, 4))], Wrap(slot, 4));
}

Point PathSquare(int slot, int entry) {
    return SquareCell(board::PathSquare(Wrap(slot, 4), entry));
}

bool IsStartSquare(int t) {
    return StartSquareSlot(t) >= 0;
}
bool IsStarSquare(int t) {
    return board::IsStarSquare(Wrap(t, kTrackSquares));
}
int StartSquareSlot(int t) {
    return board::DescribeSquare(Wrap(t, kTrackSquares)).slot;
}

Point BoardToCentred(Point cell, float boardSize) {
    float unit = boardSize / kBoardCells;
    return {(cell.x - kBoardCells / 2.0f) * unit, (kBoardCells / 2.0f - cell.y) * unit};
}

} // namespace dc::assets
