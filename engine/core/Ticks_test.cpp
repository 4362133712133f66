/*
 * Checks tick conversion against known dates, the wall clock of a test world under fixed time
 * zones, and the ranges and repeatability of the random generator. Zone-dependent tests set TZ
 * through a guard object that puts the old value back.
 */
#include "engine/core/Random.h"
#include "engine/core/TestWorld.h"
#include "engine/core/Ticks.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>

namespace dc {
namespace {

// Sets the time zone for one test.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        // Copied into a string, since the pointer from getenv may not survive the setenv below.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        // localtime_r need not look at TZ again by itself, so the change is announced here and
        // again on restoring.
        tzset();
    }
    ~TimeZone() {
        if (old_.empty()) {
            unsetenv("TZ");
        } else {
            setenv("TZ", old_.c_str(), 1);
        }
        tzset();
    }

private:
    std::string old_;
};

constexpr std::int64_t kNewYear2024 = 638396640000000000;

TEST(Ticks, LocalMidnightOfFirstJanuary2024) {
    EXPECT_EQ(ToTicks({2024, 1, 1, 0, 0, 0, 0}), kNewYear2024);
    EXPECT_EQ(ToTicks({1970, 1, 1}), UnixEpochTicks);
    EXPECT_EQ(ToTicks({1, 1, 1}), 0);
    // 2023-12-31 15:00 UTC is 2024-01-01 00:00 in Tokyo.
    TimeZone tokyo("Asia/Tokyo");
    std::int64_t unixNanos = (ToTicks({2023, 12, 31, 15, 0, 0}) - UnixEpochTicks) * 100;
    EXPECT_EQ(LocalTicksOfUnixNanos(unixNanos), kNewYear2024);
    // 5,000 s later is 01:23:20 on the same Tokyo day, so its midnight is unchanged.
    EXPECT_EQ(MidnightOf(LocalTicksOfUnixNanos(unixNanos + 5'000'000'000'000)), kNewYear2024);
}

TEST(Ticks, RoundTripThroughCivilTime) {
    // A leap day just before midnight with all seven sub-second digits in use, so a slip in any
    // field would show.
    LocalDateTime t{2024, 2, 29, 23, 59, 58, 1234567};
    LocalDateTime back = FromTicks(ToTicks(t));
    EXPECT_EQ(back.year, 2024);
    EXPECT_EQ(back.month, 2);
    EXPECT_EQ(back.day, 29);
    EXPECT_EQ(back.hour, 23);
    EXPECT_EQ(back.minute, 59);
    EXPECT_EQ(back.second, 58);
    EXPECT_EQ(back.subsecondTicks, 1234567);
}

class WallClock : public TestWorld {};

TEST_F(WallClock, LocalMidnightOfADayIn2024) {
    TimeZone tokyo("Asia/Tokyo");
    // Move this world's wall clock to 2024-01-01 15:00 in Tokyo (06:00 UTC).
    std::int64_t target = (ToTicks({2024, 1, 1, 6, 0, 0}) - UnixEpochTicks) * 100;
    std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // The shift is the distance from the real time to the target, so the result doesn't depend on
    // when the test runs.
    world.ShiftWallClock(target - now);
    EXPECT_EQ(LocalMidnightTicks(), kNewYear2024);
    // 06:00 UTC is 15:00 in Tokyo. The minute of tolerance covers real time passing between the
    // calls.
    EXPECT_NEAR(static_cast<double>(NowTicks() - kNewYear2024), 15.0 * 3600 * TicksPerSecond,
                60.0 * TicksPerSecond);
}

TEST_F(WallClock, NowFollowsTheVirtualClockAndShifts) {
    // UTC has no daylight saving, so the local difference is exactly the time moved: a day plus an
    // hour.
    TimeZone utc("UTC");
    std::int64_t before = NowTicks();
    world.ShiftWallClock(86'400'000'000'000); // a day
    world.advance(3600);
    std::int64_t after = NowTicks();
    EXPECT_NEAR(static_cast<double>(after - before), static_cast<double>(TicksPerDay + 3600 * TicksPerSecond),
                60.0 * TicksPerSecond);
    EXPECT_EQ(LocalMidnightTicks() % TicksPerDay, 0);
}

TEST(Random, IntegerRangesExcludeTheUpperBound) {
    Random random(42);
    struct Case {
        int a, b;
    };
    // Covers a range from 0, a wider one, a negative one and one with a single value.
    for (Case c : {Case{0, 2}, Case{1, 7}, Case{-3, 0}, Case{5, 6}}) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            int v = random.Range(c.a, c.b);
            ASSERT_GE(v, c.a);
            ASSERT_LT(v, c.b);
            seen.insert(v);
        }
        // With at most six possible values, 2000 draws practically hit each of them, so the number
        // of distinct values equals the width of the range.
        EXPECT_EQ(static_cast<int>(seen.size()), c.b - c.a);
    }
    // An empty range gives its lower bound.
    EXPECT_EQ(random.Range(3, 3), 3);
}

TEST(Random, FloatRangesIncludeBothEndsAndSeedsRepeat) {
    Random a(7), b(7);
    for (int i = 0; i < 1000; ++i) {
        float v = a.Range(2.0f, 3.0f);
        ASSERT_GE(v, 2.0f);
        ASSERT_LE(v, 3.0f);
        // Both generators have the same seed and must agree at every draw, not just the first.
        ASSERT_EQ(v, b.Range(2.0f, 3.0f));
    }
    Random other(8);
    EXPECT_NE(Random(7).NextU64(), other.NextU64());
}

} // namespace
} // namespace dc
