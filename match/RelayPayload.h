#pragma once

#include "match/MatchRelay.h"

#include <vector>

namespace dc {

// The decimal fields of an in-match event's content ("4;2" or a single integer). Content that
// is not all decimal integers gives no fields, so the event is dropped.
std::vector<int> ParseRelayFields(const RelayContent& content);

} // namespace dc
