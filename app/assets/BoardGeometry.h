#pragma once

#include "app/assets/Pixmap.h"

// Where things sit on the Ludo board, in board cells: the board is 15 x 15
// cells, x to the right and y downwards from its top-left corner, so the centre
// of the cell in column c and row r is (c + 0.5, r + 0.5).
//
// Slots go clockwise around the board starting bottom-left: slot 0 (the local
// player) has the bottom-left yard, slot 1 the top-left, slot 2 the top-right
// and slot 3 the bottom-right. The 52 track squares T0..T51 run clockwise;
// slot k enters at T(13k) and has a star at T(13k + 8). A pawn of slot k walks
// T(13k) .. T(13k + 50), then its home stretch (path entries 51..55), then its
// home (entry 56), the slot's triangle in the centre.
namespace dc::assets {

inline constexpr int kBoardCells = 15;
inline constexpr int kTrackSquares = 52;
inline constexpr int kHomeStretchSquares = 5;
inline constexpr int kPathLength = 57; // entries 0..56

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
