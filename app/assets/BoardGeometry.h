#pragma once

#include "app/assets/Pixmap.h"
#include "match/BoardLayout.h"

// Where the board's squares are drawn, in board cells: the board is 15 x 15 cells, x to the
// right and y downwards from its top-left corner, so the centre of the cell in column c and
// row r is (c + 0.5, r + 0.5). Which squares exist, where each slot starts, its path and the
// stars are the board's facts (match/BoardLayout); this file only places them.
//
// Slots go clockwise around the board starting bottom-left: slot 0 (the local player) has the
// bottom-left yard, slot 1 the top-left, slot 2 the top-right and slot 3 the bottom-right. The
// track runs clockwise on screen.
namespace dc::assets {

inline constexpr int kBoardCells = 15;
inline constexpr int kTrackSquares = board::kTrackSquares;
inline constexpr int kHomeStretchSquares = board::kHomeStretchSquares;
inline constexpr int kPathLength = board::kPathLength; // entries 0..56

Point SquareCell(int square);             // a square of board::DescribeSquare, 0..75
Point TrackSquare(int t);                 // t in 0..51
Point HomeStretchSquare(int slot, int i); // i in 0..4 = path entries 51..55
Point HomeSquare(int slot);               // path entry 56
Point YardSpot(int slot, int pawn);       // pawn in 0..3
Point PathSquare(int slot, int entry);    // entry in 0..56
bool IsStartSquare(int t);
bool IsStarSquare(int t);

// The slot that owns track square t's colour (its start square), or -1.
int StartSquareSlot(int t);

// A board point converted to a position relative to the board's centre, y up,
// for a board drawn `boardSize` units wide.
Point BoardToCentred(Point cell, float boardSize);

} // namespace dc::assets
