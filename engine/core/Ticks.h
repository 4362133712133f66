#pragma once

#include <cstdint>

namespace dc {

// Time stamps as 100-nanosecond ticks since 0001-01-01 00:00 of local
// wall-clock time (the profile record and preferences store them as decimal
// text).
inline constexpr std::int64_t TicksPerSecond = 10'000'000;
inline constexpr std::int64_t TicksPerDay = 86'400 * TicksPerSecond;
// 1970-01-01 00:00 in ticks.
inline constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

struct LocalDateTime {
    int year = 1;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::int64_t subsecondTicks = 0;
};

// Now, in local wall-clock time. Shifted by the current world's wall-clock
// offset (see World::ShiftWallClock and the virtual clock).
std::int64_t NowTicks();
// Today's local midnight.
std::int64_t LocalMidnightTicks();
// The midnight that starts the local day containing `ticks`.
std::int64_t MidnightOf(std::int64_t ticks);

// Civil date-time <-> ticks, no time zone involved.
std::int64_t ToTicks(const LocalDateTime& t);
LocalDateTime FromTicks(std::int64_t ticks);

// Local wall-clock ticks of a Unix time in nanoseconds (uses the TZ rules).
std::int64_t LocalTicksOfUnixNanos(std::int64_t unixNanos);

} // namespace dc
