#pragma once

#include "match/MyGameMode.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace dc::rules {

using std::size_t;

// The board's rules as plain data: no engine, component or clock. A seat's pawn walks its own
// path of 57 entries (0 its start square, 51..55 its home stretch, 56 home) over the squares of
// the board; a square lists the pawns standing on it in order of arrival.

inline constexpr int kPawnsPerSeat = 4;
inline constexpr int kMaxSeats = 4;
inline constexpr int kPathEntries = 57;
inline constexpr int kHome = kPathEntries - 1;
// The last entry outside the home stretch: further entries need the home-entry condition met.
inline constexpr int kLastOpenEntry = kPathEntries - 7;
inline constexpr int kMaxSquares = 76;
inline constexpr int kSixesEndingATurn = 3;

struct Pawn {
    std::int8_t entry = -1;   // path entry, -1 in the yard
    std::int8_t partner = -1; // the joint partner's pawn index, -1 for a single pawn
    bool main = false;        // the joint's main pawn: it formed the joint by arriving second
};

struct Seat {
    bool bot = false;
    bool canEnterHome = false; // set by the seat's first capture (or by lifting a lock)
    bool inPlay = true;        // neither finished nor left
    std::array<Pawn, kPawnsPerSeat> pawns{};
    std::array<std::uint8_t, kPathEntries> path{}; // the square of each path entry
};

// A pawn by seat and index: seat * kPawnsPerSeat + pawn.
using PawnId = std::uint8_t;
inline constexpr PawnId IdOf(int seat, int pawn) {
    return PawnId(seat * kPawnsPerSeat + pawn);
}
inline constexpr int SeatOf(PawnId id) {
    return id / kPawnsPerSeat;
}
inline constexpr int IndexOf(PawnId id) {
    return id % kPawnsPerSeat;
}

// The pawns on one square, earliest arrival first. Pawns of a seat that left stay listed where
// they stood (they can still be captured there).
struct Square {
    std::uint8_t count = 0;
    std::array<std::uint8_t, kMaxSeats> ofSeat{}; // how many of the listed pawns are each seat's
    std::array<PawnId, kMaxSeats * kPawnsPerSeat> pawns{};
    std::array<std::uint8_t, 11> padding{}; // to 32 bytes: a square found by a shift

    void Add(PawnId id) {
        pawns[count++] = id;
        ++ofSeat[size_t(SeatOf(id))];
    }
    // The first occurrence, if listed. The pawn that leaves is most often the last to arrive.
    void Remove(PawnId id) {
        if (count > 0 && pawns[size_t(count - 1)] == id) {
            --count;
            --ofSeat[size_t(SeatOf(id))];
            return;
        }
        RemoveEarlier(id);
    }

private:
    void RemoveEarlier(PawnId id);
};

struct Board {
    MyGameMode mode = MyGameMode::Classic;
    bool homeCondition = false; // Master, Quick: the home stretch only after a capture
    bool joints = false;        // Master: two pawns of a seat on an unprotected square join
    int seatCount = 0;
    std::array<Seat, kMaxSeats> seats{};
    std::array<Square, kMaxSquares> squares{};
    std::array<bool, kMaxSquares> protectedSquare{};

    const Pawn& pawn(int seat, int index) const { return seats[size_t(seat)].pawns[size_t(index)]; }
    Pawn& pawn(int seat, int index) { return seats[size_t(seat)].pawns[size_t(index)]; }
    const Pawn& pawn(PawnId id) const { return pawn(SeatOf(id), IndexOf(id)); }
    Pawn& pawn(PawnId id) { return pawn(SeatOf(id), IndexOf(id)); }
    int SquareOf(int seat, int entry) const { return seats[size_t(seat)].path[size_t(entry)]; }
    Square& SquareAt(int seat, int entry) { return squares[size_t(SquareOf(seat, entry))]; }
    const Square& SquareAt(int seat, int entry) const { return squares[size_t(SquareOf(seat, entry))]; }
};

// An empty board of the game's layout: `slots[seat]` is where each seat sits (0..3), every pawn
// in its yard, no capture yet.
Board NewBoard(MyGameMode mode, int seatCount, const int* slots);
// The slots of a match: two seats face each other (0 and 2), four sit in order.
Board NewBoard(MyGameMode mode, int seatCount);

// Pawns of one seat needed home to finish: one in Quick, all four otherwise.
int PawnsToFinish(MyGameMode mode);
int PawnsHome(const Board& board, int seat);
bool HasFinished(const Board& board, int seat);

// Sends a pawn (and its joint partner) to the yard. They stay listed on their square, as the
// arrival that captures them removes each in turn.
void SendToYard(Board& board, PawnId id);
// The pawns of a seat whose player left: unless it had finished, they go to the yard but stay
// listed where they stood. (LeavePlay takes the seat out of play.)
void SeatLeft(Board& board, int seat);

} // namespace dc::rules
