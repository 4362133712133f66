/*
 * Converts between calendar fields, Unix time and local ticks, and reads the current local time.
 * Calendar dates pass through a day count from 1970, while Unix time first goes through the
 * system's time zone rules. Once a value is in local ticks, finding its midnight is plain
 * arithmetic without a zone.
 */
#include "engine/core/Ticks.h"

#include "engine/core/World.h"

#include <chrono>
#include <ctime>

namespace dc {

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps the month formula regular.
    y -= m <= 2;
    // Division rounds toward zero, so negative years are shifted first to round down.
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year is 1969, era 4, with yoe 369, doy 306 and doe 135080; 4 * 146097 +
    // 135080 - 719468 gives 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so 0 to 9 are March to December and 10 and 11 are January and
    // February, which belong to the next calendar year.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}
} // namespace

std::int64_t ToTicks(const LocalDateTime& t) {
    std::int64_t days = DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
    std::int64_t seconds = days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
    return UnixEpochTicks + seconds * TicksPerSecond + t.subsecondTicks;
}

LocalDateTime FromTicks(std::int64_t ticks) {
    std::int64_t sinceEpoch = ticks - UnixEpochTicks;
    std::int64_t days = sinceEpoch / TicksPerDay;
    std::int64_t rest = sinceEpoch % TicksPerDay;
    // Keeps the time of day positive before 1970: one tick before the epoch becomes day -1 with
    // TicksPerDay - 1 left over, the last tick of 1969-12-31.
    if (rest < 0) {
        rest += TicksPerDay;
        --days;
    }
    LocalDateTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    std::int64_t seconds = rest / TicksPerSecond;
    t.hour = static_cast<int>(seconds / 3600);
    t.minute = static_cast<int>(seconds / 60 % 60);
    t.second = static_cast<int>(seconds % 60);
    t.subsecondTicks = rest % TicksPerSecond;
    return t;
}

std::int64_t LocalTicksOfUnixNanos(std::int64_t unixNanos) {
    std::int64_t seconds = unixNanos / 1'000'000'000;
    std::int64_t nanos = unixNanos % 1'000'000'000;
    if (nanos < 0) {
        nanos += 1'000'000'000;
        --seconds;
    }
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    // The tm fields count years from 1900 and months from 0; 100 nanoseconds make one tick.
    LocalDateTime civil{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min,         local.tm_sec,     nanos / 100};
    return ToTicks(civil);
}

std::int64_t NowTicks() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    std::int64_t nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    // Added before the zone conversion, so the offset in force at the shifted moment applies.
    if (World* world = World::current()) nanos += world->wallClockShiftNanos();
    return LocalTicksOfUnixNanos(nanos);
}

std::int64_t MidnightOf(std::int64_t ticks) {
    std::int64_t sinceEpoch = ticks - UnixEpochTicks;
    std::int64_t rest = sinceEpoch % TicksPerDay;
    if (rest < 0) rest += TicksPerDay;
    return ticks - rest;
}

std::int64_t LocalMidnightTicks() {
    return MidnightOf(NowTicks());
}

} // namespace dc
