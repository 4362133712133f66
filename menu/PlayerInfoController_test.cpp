#include "menu/PlayerInfoController.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

TEST(PlayerInfoController, WinRate) {
    struct Case {
        int won, played;
        const char* shown;
    };
    const Case cases[] = {
        {3, 7, "43%"},  {0, 7, "0%"},  {3, 0, "0%"},
        {7, 7, "100%"}, {1, 8, "12%"}, // 12.5 rounds to the even 12
        {3, 8, "38%"},                 // 37.5 rounds to the even 38
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayerInfoController::WinRate(c.won, c.played), c.shown) << c.won << "/" << c.played;
}

} // namespace
} // namespace dc
