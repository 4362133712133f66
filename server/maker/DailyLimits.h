#pragma once

#include <cstdint>

namespace dc::maker {

// The most an increase may bring on one UTC day: for its source, and for all sources of its
// data key together; -1 where there is no limit. Units or thousandths, as the caller says.
struct DailyLimits {
    int64_t source = -1;
    int64_t total = -1;

    DailyLimits() = default;
    DailyLimits(int64_t source, int64_t total = -1) : source(source), total(total) {}
};

} // namespace dc::maker
