/*
 * Sets up the rules' plain-data board and keeps its pawns and square lists in order. NewBoard
 * works out each seat's path once, so later lookups go from entry to square by index. A pawn's
 * entry and the square lists are separate records, and sending pawns to the yard changes only the
 * first.
 */
#include "match/rules/Board.h"

#include "match/BoardLayout.h"

namespace dc::rules {

void Square::RemoveEarlier(PawnId id) {
    for (int i = 0; i < count; ++i) {
        if (pawns[size_t(i)] != id) continue;
        // Closes the gap instead of swapping in the last pawn, so the list stays in order of
        // arrival: 4, 9, 2 without 4 becomes 9, 2.
        for (int j = i + 1; j < count; ++j)
            pawns[size_t(j - 1)] = pawns[size_t(j)];
        --count;
        --ofSeat[size_t(SeatOf(id))];
        return;
    }
}

Board NewBoard(MyGameMode mode, int seatCount, const int* slots) {
    Board board;
    board.mode = mode;
    board.homeCondition = mode == MyGameMode::Master || mode == MyGameMode::Quick;
    board.joints = mode == MyGameMode::Master;
    board.seatCount = seatCount;
    for (int seat = 0; seat < seatCount; ++seat)
        for (int entry = 0; entry < kPathEntries; ++entry)
            board.seats[size_t(seat)].path[size_t(entry)] =
                std::uint8_t(board::PathSquare(slots[seat], entry));
    for (int square = 0; square < board::kSquareCount; ++square)
        board.protectedSquare[size_t(square)] = board::IsProtectedSquare(square);
    return board;
}

Board NewBoard(MyGameMode mode, int seatCount) {
    const int twoSeats[] = {0, 2};
    const int fourSeats[] = {0, 1, 2, 3};
    return NewBoard(mode, seatCount, seatCount == 2 ? twoSeats : fourSeats);
}

int PawnsToFinish(MyGameMode mode) {
    return mode == MyGameMode::Quick ? 1 : kPawnsPerSeat;
}

int PawnsHome(const Board& board, int seat) {
    int home = 0;
    for (const Pawn& pawn : board.seats[size_t(seat)].pawns)
        home += pawn.entry == kHome;
    return home;
}

bool HasFinished(const Board& board, int seat) {
    return PawnsHome(board, seat) >= PawnsToFinish(board.mode);
}

void SendToYard(Board& board, PawnId id) {
    Pawn& pawn = board.pawn(id);
    pawn.entry = -1;
    if (pawn.partner >= 0) {
        // `partner` is an index within the same seat. Both ends of the link are cleared, so
        // neither pawn is left pointing at a broken joint.
        Pawn& partner = board.pawn(SeatOf(id), pawn.partner);
        partner.entry = -1;
        partner.partner = -1;
        partner.main = false;
    }
    pawn.partner = -1;
    pawn.main = false;
}

void SeatLeft(Board& board, int seat) {
    // A finished seat keeps its pawns, so its home count still stands.
    if (HasFinished(board, seat)) return;
    for (Pawn& pawn : board.seats[size_t(seat)].pawns)
        pawn = Pawn{};
}

} // namespace dc::rules
