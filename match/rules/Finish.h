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

// The finishing order of a match.
struct Standings {
    std::vector<int> order; // seats in finishing order, first place first
    bool over = false;
};

// Seat `seat` leaves play by finishing (it is appended to the order) or, with finished false,
// because its player left. With one seat left in play the match is over and that seat takes the
// last place: the local player finishes itself, a computer seat is ranked by the local device,
// another human finishes on its own device and announces it.
void LeavePlay(Board& board, Standings& standings, int seat, bool finished);

} // namespace dc::rules
