#include "match/rules/Digest.h"

namespace dc::rules {
namespace {

// FNV-1a over 64-bit words (one step per value, not per byte): stable across devices and builds.
struct Fnv {
    std::uint64_t hash = 14695981039346656037ull;
    void Add(std::int64_t value) {
        hash ^= std::uint64_t(value);
        hash *= 1099511628211ull;
    }
};

} // namespace

std::uint64_t BoardDigest(const Board& board, int botCounter, int seatOnTurn) {
    Fnv fnv;
    fnv.Add(board.seatCount);
    for (int seat = 0; seat < board.seatCount; ++seat) {
        const Seat& s = board.seats[size_t(seat)];
        for (const Pawn& pawn : s.pawns) {
            fnv.Add(pawn.entry);
            fnv.Add(pawn.partner);
            fnv.Add(pawn.main);
        }
        fnv.Add(PawnsHome(board, seat));
        fnv.Add(s.canEnterHome);
    }
    fnv.Add(botCounter);
    fnv.Add(seatOnTurn);
    return fnv.hash;
}

} // namespace dc::rules
