#pragma once

#include "match/rules/Board.h"

#include <cstdint>

namespace dc::rules {

// A digest of what every device of a match must hold alike: pawn positions and joints, each
// seat's home count and home-entry permission, the computer-sequence cursor and the seat on
// turn. Devices compare it at turn hand-overs to notice that they drifted apart.
std::uint64_t BoardDigest(const Board& board, int botCounter, int seatOnTurn);

} // namespace dc::rules
