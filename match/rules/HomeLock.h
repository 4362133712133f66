#pragma once

#include "match/rules/Board.h"

namespace dc::rules {

// With the home-entry condition a match can lock for good: no seat in play can move with any
// dice value, yet one could if it were allowed into its home stretch (all pawns waiting at the
// end of the track without a capture, or a seat's two joints standing on its last two track
// squares). Such joints also lock a match while the other seats still move, when nobody can
// ever capture or pass them: the other seats' pawns then only capture each other in front of
// them, for ever. It is a function of the board, so every device finds it at the same hand-over.
bool HomeEntryLocked(const Board& board);

// At a turn hand-over: when the board is locked, lifts the home-entry condition for every seat
// in play and returns true. Only a board with the condition can lock; the check of one without
// it is spared the call (it runs at every hand-over).
bool LiftLockedHomeEntry(Board& board);
inline bool LiftHomeEntryLock(Board& board) {
    return board.homeCondition && LiftLockedHomeEntry(board);
}

} // namespace dc::rules
