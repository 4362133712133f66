#pragma once

#include "match/rules/Board.h"

#include <array>
#include <cstdint>

namespace dc::rules {

// Why a pawn may or may not move with a dice value: the first of the rules below that decides.
enum class Verdict {
    Moves,
    CapturesJoint, // a joint lands on exactly another seat's joint (it may move)
    NeedsSix,      // 1. a pawn in its yard enters only with a 6
    OddForJoint,   // 2. a joint walks half the value, so only even values
    JointStands,   // 3. the destination holds exactly a joint this pawn may not land on
    Blockade,      // 4. a joint stands on a square on the way (or on the destination)
    AtHome,        // 5. a pawn home never moves again
    PastHome,      // 6. home needs the exact count
    HomeLocked,    // 8. the home stretch before the seat's first capture
};

inline bool Allowed(Verdict verdict) {
    return verdict == Verdict::Moves || verdict == Verdict::CapturesJoint;
}

Verdict CheckMove(const Board& board, int seat, int pawn, int value);
inline bool CanMove(const Board& board, int seat, int pawn, int value) {
    return Allowed(CheckMove(board, seat, pawn, value));
}
// Without joints rules 2 to 4 never apply, and whether a pawn may move depends only on its
// entry, the dice and whether its seat may enter its home stretch: bit v is set when a pawn at
// entry e (index e + 1; 0 is the yard) may move with value v, first while the seat may not enter
// its home stretch, then while it may.
using SingleMoves = std::array<std::array<std::uint8_t, kPathEntries + 1>, 2>;
inline constexpr SingleMoves kSingleMoves = [] {
    SingleMoves table{};
    for (int mayEnterHome = 0; mayEnterHome < 2; ++mayEnterHome)
        for (int entry = -1; entry < kPathEntries; ++entry)
            for (int value = 1; value <= 6; ++value) {
                const int destination = entry + value;
                const bool moves = entry < 0 ? value == 6
                                             : entry != kHome && destination <= kHome &&
                                                   (mayEnterHome || destination <= kLastOpenEntry);
                if (moves) table[size_t(mayEnterHome)][size_t(entry + 1)] |= std::uint8_t(1u << value);
            }
    return table;
}();

// The seat's pawns that may move with `value`: bit p for pawn p.
unsigned LegalMovesWithJoints(const Board& board, int seat, int value);
inline unsigned LegalMoves(const Board& board, int seat, int value) {
    if (board.joints) return LegalMovesWithJoints(board, seat, value);
    // The simulator's innermost step: a table look-up per pawn, without a branch.
    const Seat& s = board.seats[size_t(seat)];
    const auto& table = kSingleMoves[size_t(!board.homeCondition || s.canEnterHome)];
    const auto movable = [&](int pawn) {
        return (unsigned(table[size_t(s.pawns[size_t(pawn)].entry + 1)]) >> value) & 1u;
    };
    return movable(0) | movable(1) << 1 | movable(2) << 2 | movable(3) << 3;
}

// What an arrival did, in the order it happened. A joint's arrival is processed once, by its
// main pawn, also when it dissolves on a protected square.
struct ArrivalEvent {
    enum class Kind : std::uint8_t { Capture, Joint, Split, Home } kind;
    std::int8_t pawn;      // the arriving pawn (the joint's main pawn) or, for Home, the pawn home
    std::int8_t other;     // Capture: the victim's seat; Joint, Split: the partner
    std::int8_t otherPawn; // Capture: the victim
};

struct Arrival {
    // At most every other seat's pawns captured, a joint formed or split, two pawns home.
    std::array<ArrivalEvent, (kMaxSeats - 1) * kPawnsPerSeat + 3> events; // the first eventCount
    int eventCount = 0;
    bool captured = false;
    int homeArrivals = 0;

    void Add(ArrivalEvent::Kind kind, int pawn, int other = 0, int otherPawn = 0) {
        events[size_t(eventCount++)] = {kind, std::int8_t(pawn), std::int8_t(other), std::int8_t(otherPawn)};
    }
};

// The arrival of pawn `pawn` of `seat`, already listed on the square of its entry (a joint's
// partner too): joints, splits, captures and home, applied to the board.
Arrival Arrive(Board& board, int seat, int pawn);

struct Move {
    int from = -1;
    int to = 0;
    int partner = -1; // the joint partner that walked along, -1 for a single pawn
    Arrival arrival;
};

// Plays pawn `pawn` of `seat` for the rolled value (a joint walks half of it), as a move from
// another device is played: without checking the rules again, but never past home.
Move ApplyMove(Board& board, int seat, int pawn, int rolled);

} // namespace dc::rules
