#pragma once

#include "match/rules/Board.h"

#include <vector>

namespace dc::rules {

// What a shown roll of the seat on turn leads to (before any pawn moves).
struct Roll {
    bool endsTurn = false;    // the third six in a row: the turn ends without a move
    bool anotherRoll = false; // a six: another roll after the move
    unsigned candidates = 0;  // the movable pawns, bit p for pawn p
    int forced = -1;          // the pawn that moves without a choice, or -1
};

// `sixes` counts the sixes in a row within the turn (0 when a turn starts) and is updated.
Roll EvaluateRoll(const Board& board, int seat, int value, int& sixes);

// Whether the move's outcome gives the seat another roll: a six rolled, a capture, or a pawn home
// that did not finish the seat's game.
bool AnotherRollAfterMove(bool rolledSix, bool captured, int homeArrivals, bool finished);

// The computer seats' position in the shared sequences ("bt"): every device starts a match at
// 0 and advances it the same way. The next value and delay are read at (counter + 1) mod n.
struct BotCursor {
    const std::vector<int>* values = nullptr;
    int length = 0; // the number of delays
    int counter = 0;

    // A computer seat's roll: the roll's delay is taken, then the value after it.
    int Roll() {
        ++counter;
        return (*values)[size_t((counter + 1) % length)];
    }
    // A choice among several pawns waits one more delay.
    void ChoiceDelay() { ++counter; }
};

// The next seat in play after `from`, going round; `from` itself when it is the only one.
int NextSeatInPlay(const Board& board, int from);

} // namespace dc::rules
