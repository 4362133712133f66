#include "server/backend/RateLimiter.h"

#include <gtest/gtest.h>
#include <string>

using namespace dc::server;

TEST(RateLimiter, AKeyHasItsAttemptsPerMinuteWhateverOtherKeysDo) {
    RateLimiter limiter(60);
    // Throwaway keys by the hundred thousand neither grow the limiter nor use up a real key.
    for (int i = 0; i < 200000; ++i)
        limiter.Allow("throwaway-" + std::to_string(i), 60);
    for (int attempt = 0; attempt < 60; ++attempt)
        EXPECT_TRUE(limiter.Allow("real", 61)) << attempt;
    EXPECT_FALSE(limiter.Allow("real", 62));
    EXPECT_TRUE(limiter.Allow("real", 120)); // a new minute
}

TEST(RateLimiter, ZeroMeansNoLimit) {
    RateLimiter limiter(0);
    for (int attempt = 0; attempt < 1000; ++attempt)
        EXPECT_TRUE(limiter.Allow("key", 60));
}
