/*
 * Decides what a dice value allows, whether the seat rolls again, and which seat follows.
 */
#include "match/rules/Turn.h"

#include "match/rules/Choice.h"
#include "match/rules/Moves.h"

namespace dc::rules {

Roll EvaluateRoll(const Board& board, int seat, int value, int& sixes) {
    Roll roll;
    if (value == 6) {
        roll.anotherRoll = true;
        // Returning here leaves `candidates` at 0 and `forced` at -1, so no pawn can move.
        if (++sixes >= kSixesEndingATurn) {
            roll.anotherRoll = false;
            roll.endsTurn = true;
            return roll;
        }
    } else {
        sixes = 0;
    }
    roll.candidates = LegalMoves(board, seat, value);
    roll.forced = ForcedMove(board, seat, roll.candidates);
    return roll;
}

bool AnotherRollAfterMove(bool rolledSix, bool captured, int homeArrivals, bool finished) {
    return !finished && (rolledSix || captured || homeArrivals > 0);
}

int NextSeatInPlay(const Board& board, int from) {
    for (int step = 1; step <= board.seatCount; ++step) {
        // With four seats and `from` 3, the first step gives (3 + 1) % 4 = 0.
        const int seat = (from + step) % board.seatCount;
        if (board.seats[size_t(seat)].inPlay) return seat;
    }
    return from;
}

} // namespace dc::rules
