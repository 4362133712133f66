#include "match/rules/Choice.h"

namespace dc::rules {

int MoveScore(const Board& board, int seat, int index, int steps) {
    const Pawn& pawn = board.pawn(seat, index);
    if (pawn.entry < 0) return steps == 6 ? 300 : 0;
    if (board.mode == MyGameMode::Quick && board.seats[size_t(seat)].canEnterHome) return 500;
    if (pawn.partner >= 0) steps /= 2;
    const int destination = pawn.entry + steps;
    if (destination > kHome) return 0; // not a legal move; never offered
    const bool standsProtected = board.protectedSquare[size_t(board.SquareOf(seat, pawn.entry))];
    const int target = board.SquareOf(seat, destination);
    const Square& square = board.squares[size_t(target)];
    // The rows from the last to the first, each one that applies replacing the score: the
    // first row that applies wins, and the dice decide without a branch to mispredict.
    int score = standsProtected ? -100 : 0;
    score = square.count > 0 ? 500 : score;
    score = square.ofSeat[size_t(seat)] > 0 ? 700 : score;
    score = !standsProtected && board.protectedSquare[size_t(target)] ? 400 : score;
    return destination == kHome ? 1000 : score;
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

} // namespace dc::rules
