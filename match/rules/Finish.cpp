#include "match/rules/Finish.h"

#include <algorithm>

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

void LeavePlay(Board& board, Standings& standings, int seat, int local, bool finished) {
    Seat& leaving = board.seats[size_t(seat)];
    if (!leaving.inPlay || standings.over) return;
    leaving.inPlay = false;
    if (finished) standings.order.push_back(seat);
    int inPlay = 0;
    for (int s = 0; s < board.seatCount; ++s)
        inPlay += board.seats[size_t(s)].inPlay;
    const bool localFinished =
        std::find(standings.order.begin(), standings.order.end(), local) != standings.order.end();
    if (inPlay == 1 && board.seats[size_t(local)].inPlay) {
        board.seats[size_t(local)].inPlay = false;
        standings.order.push_back(local);
        standings.over = true;
    } else if (inPlay == 1 && localFinished) {
        for (int s = 0; s < board.seatCount; ++s) {
            Seat& remaining = board.seats[size_t(s)];
            if (!remaining.inPlay || !remaining.bot) continue;
            remaining.inPlay = false;
            standings.order.push_back(s);
            standings.over = true;
        }
    } else if (inPlay == 0) {
        standings.over = true;
    }
}

} // namespace dc::rules
