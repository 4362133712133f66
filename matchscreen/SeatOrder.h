#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace dc {

// The default, culture-aware string order the seat sort uses: punctuation and symbols before
// digits, digits before letters, letters compared without case first ("a" < "B"), then lower
// case before upper case, then by code. Negative, zero or positive as in strcmp.
int CompareCultureAware(std::string_view a, std::string_view b);

// Sorts seats ascending by id with the bubble sort every client runs, so that all clients agree
// on the play order: as many passes as seats, neighbours swapped when the first sorts after the
// second. `idOf(seat)` gives a seat's id.
template <class Seat, class IdOf>
void BubbleSortSeatsById(std::vector<Seat>& seats, IdOf idOf) {
    const size_t count = seats.size();
    for (size_t pass = 0; pass < count; ++pass)
        for (size_t j = 0; j + 1 < count; ++j)
            if (CompareCultureAware(idOf(seats[j]), idOf(seats[j + 1])) > 0)
                std::swap(seats[j], seats[j + 1]);
}

// The screen slot of the k-th seat visited from the local seat (k = 0 is the local seat, always
// slot 0). With two seats and the second player on the diagonal the opponent sits in slot 2.
int SlotOfVisitedSeat(int k, int seatCount, bool secondPlayerOnDiagonal);

// Slots whose panels and pawns are hidden for this seat count.
std::vector<int> HiddenSlots(int seatCount, bool secondPlayerOnDiagonal);

} // namespace dc
