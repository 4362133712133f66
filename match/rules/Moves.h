#pragma once

#include "match/rules/Board.h"

#include <algorithm>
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
// entry, the dice and whether its seat may enter its home stretch. The table holds 1 for each
// entry e (at e + 1; 0 is the yard) from which a pawn may move with a value: first while the
// seat may not enter its home stretch, then while it may.
using SingleMoves = std::array<std::array<std::array<std::uint8_t, kPathEntries + 1>, 7>, 2>;
inline constexpr SingleMoves kSingleMoves = [] {
    SingleMoves table{};
    for (int mayEnterHome = 0; mayEnterHome < 2; ++mayEnterHome)
        for (int value = 1; value <= 6; ++value)
            for (int entry = -1; entry < kPathEntries; ++entry) {
                const int destination = entry + value;
                const bool moves = entry < 0 ? value == 6
                                             : entry != kHome && destination <= kHome &&
                                                   (mayEnterHome || destination <= kLastOpenEntry);
                table[size_t(mayEnterHome)][size_t(value)][size_t(entry + 1)] = moves;
            }
    return table;
}();

// The seat's pawns that may move with `value`: bit p for pawn p.
unsigned LegalMovesWithJoints(const Board& board, int seat, int value);
inline unsigned LegalMoves(const Board& board, int seat, int value) {
    if (board.joints) return LegalMovesWithJoints(board, seat, value);
    // The simulator's innermost step: a look-up per pawn, without a branch.
    const Seat& s = board.seats[size_t(seat)];
    const size_t mayEnterHome = !board.homeCondition | s.canEnterHome;
    const std::uint8_t* fromEntry = kSingleMoves[mayEnterHome][size_t(value)].data() + 1;
    const auto movable = [&](int pawn) { return unsigned(fromEntry[s.pawns[size_t(pawn)].entry]) << pawn; };
    return movable(0) | movable(1) | movable(2) | movable(3);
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
// The same, recorded into `arrival` (a fresh one) in place.
void ArriveInto(Board& board, int seat, int pawn, Arrival& arrival);

struct Move {
    int from = -1;
    int to = 0;
    int partner = -1; // the joint partner that walked along, -1 for a single pawn
    Arrival arrival;
};

// ApplyMove for a pawn that enters from its yard or walks in a joint; `move` has from and
// partner filled in.
void ApplyEntryOrJointMove(Board& board, int seat, int pawn, int rolled, Move& move);

// Plays pawn `pawn` of `seat` for the rolled value (a joint walks half of it), as a move from
// another device is played: without checking the rules again, but never past home. A single
// pawn on the board, most moves, walks here without a call.
inline Move ApplyMove(Board& board, int seat, int index, int rolled) {
    Move move;
    Pawn& pawn = board.pawn(seat, index);
    move.from = pawn.entry;
    move.partner = pawn.partner;
    if (pawn.entry < 0 || pawn.partner >= 0) {
        ApplyEntryOrJointMove(board, seat, index, rolled, move);
        return move;
    }
    move.to = std::min(pawn.entry + std::max(rolled, 0), kHome);
    const PawnId id = IdOf(seat, index);
    board.SquareAt(seat, pawn.entry).Remove(id);
    pawn.entry = std::int8_t(move.to);
    Square& square = board.SquareAt(seat, move.to);
    square.Add(id);
    // Alone on its square short of home, the pawn's arrival does nothing.
    if ((square.count > 1) | (move.to == kHome)) ArriveInto(board, seat, index, move.arrival);
    return move;
}

} // namespace dc::rules
