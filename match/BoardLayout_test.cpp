/*
 * Checks the square numbering first with worked examples, then by walking the whole board and all
 * four paths.
 */
#include "match/BoardLayout.h"

#include <gtest/gtest.h>
#include <set>

namespace dc::board {
namespace {

// The cases sit at the edges of the ranges. Slot 1 steps from T51 at entry 38 to T0 at entry 39,
// because (13 + 39) % 52 is 0, and entries 51, 55 and 56 are the first stretch square, the last
// one and the home.
TEST(BoardLayout, PathsFollowTheTrackFromEachStartThenTheSlotsOwnStretch) {
    struct Case {
        int slot, entry, square;
    } cases[] = {
        {0, 0, 0},   {0, 50, 50}, {1, 0, 13},  {1, 38, 51}, {1, 39, 0},  {3, 0, 39},  {3, 50, 37},
        {0, 51, 52}, {0, 55, 56}, {2, 51, 62}, {3, 55, 71}, {0, 56, 72}, {3, 56, 75},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathSquare(c.slot, c.entry), c.square) << c.slot << "/" << c.entry;
}

TEST(BoardLayout, ProtectedSquaresAreStartsStarsAndHomes) {
    std::set<int> protectedSquares;
    for (int square = 0; square < kSquareCount; ++square)
        if (IsProtectedSquare(square)) protectedSquares.insert(square);
    // Starts are 0, 13, 26 and 39, stars are 8, 21, 34 and 47, and homes are 72 to 75.
    EXPECT_EQ(protectedSquares, (std::set<int>{0, 8, 13, 21, 26, 34, 39, 47, 72, 73, 74, 75}));
    for (int slot = 0; slot < kSlots; ++slot) {
        EXPECT_EQ(StartSquare(slot), 13 * slot);
        EXPECT_EQ(DescribeSquare(StartSquare(slot)).slot, slot);
        EXPECT_TRUE(IsStarSquare(13 * slot + 8));
    }
    // 60 % 13 is also 8, so only the track range check keeps this square from counting as a star.
    EXPECT_FALSE(IsStarSquare(60)); // a home stretch square
}

TEST(BoardLayout, EverySquareIsOnSomePathAndStretchesBelongToOneSlot) {
    std::set<int> seen;
    for (int slot = 0; slot < kSlots; ++slot)
        for (int entry = 0; entry < kPathLength; ++entry) {
            int square = PathSquare(slot, entry);
            seen.insert(square);
            // Track squares are shared and report a slot only where one starts, so ownership is
            // compared from entry 51 on.
            if (entry > 50) {
                EXPECT_EQ(DescribeSquare(square).slot, slot);
            }
        }
    // The paths must cover 52 + 20 + 4 = 76 different squares. Two stretches sharing a number
    // would make the set smaller.
    EXPECT_EQ(int(seen.size()), kSquareCount);
    EXPECT_EQ(DescribeSquare(26).slot, 2);
    EXPECT_EQ(DescribeSquare(27).slot, -1);
}

} // namespace
} // namespace dc::board
