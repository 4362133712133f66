#include "platform/chat/ReconnectBackoff.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

TEST(ReconnectBackoffTest, DoublesFromHalfASecondToThirtyWithJitterAndStartsAgainAfterASuccess) {
    ReconnectBackoff backoff;
    // Each step's delay lies in its upper half: [step/2, step].
    const double steps[] = {0.5, 1, 2, 4, 8, 16, 30, 30, 30};
    for (double step : steps) {
        ReconnectBackoff low = backoff, high = backoff;
        EXPECT_DOUBLE_EQ(low.NextDelay(0), step / 2);
        EXPECT_DOUBLE_EQ(high.NextDelay(1), step);
        backoff.NextDelay(0.5);
    }
    backoff.Reset();
    EXPECT_DOUBLE_EQ(backoff.NextDelay(1), 0.5);
}

} // namespace
} // namespace dc
