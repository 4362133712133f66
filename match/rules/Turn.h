#pragma once

#include "match/rules/Board.h"
#include "match/rules/Choice.h"
#include "match/rules/Moves.h"

namespace dc::rules {

// What a shown roll of the seat on turn leads to (before any pawn moves).
struct Roll {
    bool endsTurn = false;    // the third six in a row: the turn ends without a move
    bool anotherRoll = false; // a six: another roll after the move
    unsigned candidates = 0;  // the movable pawns, bit p for pawn p
    int forced = -1;          // the pawn that moves without a choice, or -1
};

// `sixes` counts the sixes in a row within the turn (0 when a turn starts) and is updated.
inline Roll EvaluateRoll(const Board& board, int seat, int value, int& sixes) {
    // Without a branch on the dice: a six is as random as any other value.
    const bool six = value == 6;
    sixes = (sixes + 1) & -int(six);
    Roll roll;
    roll.endsTurn = sixes >= kSixesEndingATurn;
    roll.anotherRoll = six && !roll.endsTurn;
    roll.candidates = LegalMoves(board, seat, value) & -unsigned(!roll.endsTurn);
    roll.forced = ForcedMove(board, seat, roll.candidates);
    return roll;
}

// Whether the move's outcome gives the seat another roll: a six rolled, a capture, or a pawn home
// that did not finish the seat's game.
inline bool AnotherRollAfterMove(bool rolledSix, bool captured, int homeArrivals, bool finished) {
    // Bitwise: each of them is as random as the dice, and a branch each would cost more.
    return (!finished) & (rolledSix | captured | (homeArrivals > 0));
}

// The computer seats' position in the shared sequences ("bt"): every device starts a match at
// 0 and advances it the same way. The next value and delay are read at (counter + 1) mod n.
struct BotCursor {
    BotCursor() = default;
    BotCursor(const int* values, int length) : values(values), length(length), next(length > 1) {}

    // A computer seat's roll: the roll's delay is taken, then the value after it.
    int Roll() {
        Advance(true);
        return values[next];
    }
    // A choice among several pawns waits one more delay.
    void ChoiceDelay() { Advance(true); }
    // The same only if `taken`, without a branch (whether a roll has a choice is as random as
    // the dice).
    void ChoiceDelayIf(bool taken) { Advance(taken); }

    const int* values = nullptr;
    int length = 0;  // the number of delays
    int counter = 0; // botCounter

private:
    void Advance(bool taken) {
        counter += taken;
        const int moved = next + int(taken);
        next = moved == length ? 0 : moved;
    }
    int next = 0; // (counter + 1) mod length, kept without dividing
};

// The next seat in play after `from`, going round; `from` itself when it is the only one.
inline int NextSeatInPlay(const Board& board, int from) {
    int seat = from;
    for (int step = 1; step <= board.seatCount; ++step) {
        if (++seat == board.seatCount) seat = 0;
        if (board.seats[size_t(seat)].inPlay) return seat;
    }
    return from;
}

} // namespace dc::rules
