#pragma once

namespace dc::board {

// The board every record is checked against: 52 shared track squares T0..T51 clockwise; slot k
// (0..3, going around the board) starts at T(13k). A pawn of slot k has path entries
// 0..50 = T((13k + i) mod 52), 51..55 its slot's home stretch and 56 its home. Protected: the four
// start squares T(13k), the four stars T(13k + 8) and the four homes.
//
// Squares are numbered 0..75: track square Tt is t, home stretch square i (0..4) of slot k is
// 52 + 5k + i, the home of slot k is 72 + k.
inline constexpr int kSlots = 4;
inline constexpr int kTrackSquares = 52;
inline constexpr int kHomeStretchSquares = 5;
inline constexpr int kPathLength = 57; // entries 0..56
inline constexpr int kHomeEntry = kPathLength - 1;
inline constexpr int kSquareCount = kTrackSquares + kSlots * kHomeStretchSquares + kSlots;

enum class SquareKind { Track, HomeStretch, Home };

struct SquareInfo {
    SquareKind kind;
    int slot;  // owner slot for home stretch and home; for the track the slot starting there or -1
    int index; // t for the track, 0..4 along the home stretch, 0 for home
};

int PathSquare(int slot, int entry);
SquareInfo DescribeSquare(int square);
bool IsProtectedSquare(int square);
int StartSquare(int slot);     // T(13k), path entry 0 of slot k
bool IsStarSquare(int square); // T(13k + 8)

} // namespace dc::board
