#include "match/rules/Choice.h"

#include <bit>

namespace dc::rules {

int MoveScore(const Board& board, int seat, int index, int steps) {
    const Pawn& pawn = board.pawn(seat, index);
    if (pawn.entry < 0) return steps == 6 ? 300 : 0;
    if (board.mode == MyGameMode::Quick && board.seats[size_t(seat)].canEnterHome) return 500;
    if (pawn.partner >= 0) steps /= 2;
    const int destination = pawn.entry + steps;
    if (destination > kHome) return 0; // not a legal move; never offered
    if (destination == kHome) return 1000;
    const bool standsProtected = board.protectedSquare[size_t(board.SquareOf(seat, pawn.entry))];
    const int target = board.SquareOf(seat, destination);
    if (!standsProtected && board.protectedSquare[size_t(target)]) return 400;
    const Square& square = board.squares[size_t(target)];
    for (int i = 0; i < square.count; ++i)
        if (SeatOf(square.pawns[size_t(i)]) == seat) return 700;
    if (square.count > 0) return 500;
    if (standsProtected) return -100;
    return 0;
}

int ChooseByScore(const Board& board, int seat, unsigned candidates, int steps) {
    int best = -1;
    int bestScore = 0;
    for (int pawn = 0; pawn < kPawnsPerSeat; ++pawn) {
        if (!(candidates & (1u << pawn))) continue;
        const int score = MoveScore(board, seat, pawn, steps);
        if (best < 0 || score > bestScore) {
            best = pawn;
            bestScore = score;
        }
    }
    return best;
}

int ForcedMove(const Board& board, int seat, unsigned candidates) {
    const int count = std::popcount(candidates);
    if (count == 1) return std::countr_zero(candidates);
    if (count != 2) return -1;
    const int first = std::countr_zero(candidates);
    const int last = 31 - std::countl_zero(candidates);
    const Pawn& pawn = board.pawn(seat, last);
    if (pawn.partner != first) return -1;
    return pawn.main ? first : last;
}

} // namespace dc::rules
