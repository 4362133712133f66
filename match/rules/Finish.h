#pragma once

#include "match/rules/Board.h"

#include <vector>

namespace dc::rules {

struct Prizes {
    int first = 0;
    int second = 0;
};

// Prizes from the seat count: 2 seats 2x/0, 3 seats 2x/1x, 4 seats 3x/1x, otherwise 1x/0.
Prizes PrizesFor(int seatCount, int stake);

// The finishing order of a match as the device of seat `local` sees it.
struct Standings {
    std::vector<int> order; // seats in finishing order, first place first
    bool over = false;
};

// Seat `seat` leaves play by finishing (it is appended to the order) or, with finished false,
// because its player left. When that ends the match, the seats taking the remaining places are
// appended: the local seat when it is the last one in play, or, once the local seat has
// finished, the computer seats still in play. A single remote human left in play finishes on
// its own device and is reported like any other seat.
void LeavePlay(Board& board, Standings& standings, int seat, int local, bool finished);

} // namespace dc::rules
