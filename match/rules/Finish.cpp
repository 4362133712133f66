/*
 * Works out the prizes for a seat count and takes seats out of play, ranking the finishers until
 * at most one seat is left.
 */
#include "match/rules/Finish.h"

namespace dc::rules {

Prizes PrizesFor(int seatCount, int stake) {
    switch (seatCount) {
    case 2:
        return {2 * stake, 0};
    case 3:
        return {2 * stake, stake};
    case 4:
        return {3 * stake, stake};
    default:
        return {stake, 0};
    }
}

void LeavePlay(Board& board, Standings& standings, int seat, bool finished) {
    Seat& leaving = board.seats[size_t(seat)];
    if (!leaving.inPlay || standings.over) return;
    leaving.inPlay = false;
    if (finished) standings.order.push_back(seat);
    int inPlay = 0;
    int remaining = -1;
    for (int s = 0; s < board.seatCount; ++s)
        if (board.seats[size_t(s)].inPlay) {
            ++inPlay;
            remaining = s;
        }
    // The last seat is ranked even when the others merely left: with two seats, a leaver puts the
    // remaining one first.
    if (inPlay == 1) {
        board.seats[size_t(remaining)].inPlay = false;
        standings.order.push_back(remaining);
    }
    standings.over = inPlay <= 1;
}

} // namespace dc::rules
