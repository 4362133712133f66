#include "match/rules/Finish.h"
#include "matchscreen/SeatOrder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace dc {
namespace {

TEST(SeatOrder, SortsTheExampleAndPlacesTheLocalSeat) {
    std::vector<std::string> ids = {"B", "A", "D", "C"};
    BubbleSortSeatsById(ids, [](const std::string& id) { return id; });
    EXPECT_EQ(ids, (std::vector<std::string>{"A", "B", "C", "D"}));

    // Local "C" is seat 2; visiting from it gives C->0, D->1, A->2, B->3.
    const int myIndex = 2;
    std::vector<std::string> slotHolder(4);
    for (int k = 0; k < 4; ++k)
        slotHolder[SlotOfVisitedSeat(k, 4, true)] = ids[(myIndex + k) % 4];
    EXPECT_EQ(slotHolder, (std::vector<std::string>{"C", "D", "A", "B"}));
}

TEST(SeatOrder, CultureAwareComparison) {
    struct Case {
        std::string a, b;
        int expected;
    };
    const std::vector<Case> cases = {
        {"a", "B", -1},         // letters before case: ordinal order would put "B" first
        {"B", "a", 1},          //
        {"a", "A", -1},         // same letter: lower case first
        {"_BOT0", "0AB", -1},   // symbols before digits
        {"9Z", "A0", -1},       // digits before letters
        {"_BOT0", "_BOT1", -1}, //
        {"AB", "ABC", -1},      // a prefix sorts first
        {"abc", "ABD", -1},     // the letters decide before the case
        {"F00D", "F00D", 0},
    };
    for (const Case& c : cases) {
        const int got = CompareCultureAware(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(SeatOrder, TwoSeatLayout) {
    struct Case {
        bool diagonal;
        int opponentSlot;
        std::vector<int> hidden;
    };
    const std::vector<Case> cases = {{true, 2, {1, 3}}, {false, 1, {2, 3}}};
    for (const Case& c : cases) {
        EXPECT_EQ(SlotOfVisitedSeat(0, 2, c.diagonal), 0);
        EXPECT_EQ(SlotOfVisitedSeat(1, 2, c.diagonal), c.opponentSlot);
        EXPECT_EQ(HiddenSlots(2, c.diagonal), c.hidden);
    }
    EXPECT_TRUE(HiddenSlots(4, true).empty());
    EXPECT_EQ(SlotOfVisitedSeat(1, 4, true), 1);
}

TEST(SeatOrder, PrizesBySeatCount) {
    struct Case {
        int seats, first, second;
    };
    const std::vector<Case> cases = {{2, 1000, 0}, {3, 1000, 500}, {4, 1500, 500}, {1, 500, 0}, {5, 500, 0}};
    for (const Case& c : cases) {
        const rules::Prizes p = rules::PrizesFor(c.seats, 500);
        EXPECT_EQ(p.first, c.first) << c.seats;
        EXPECT_EQ(p.second, c.second) << c.seats;
    }
}

} // namespace
} // namespace dc
