#pragma once

#include "match/rules/Board.h"

#include <array>
#include <vector>

namespace dc {

class GameManager;
class GameObject;
class LudoPathObjectController;
class LudoPawnController;

// Reads the match scene's pawns and squares into the rules' plain board, so that the rules
// decide on what the scene shows. The squares are numbered (and the pawns found) once per match
// from the seats' paths; the pawns' positions, joints and the squares' lists are read at every
// call.
class RulesView {
public:
    // The board as the scene shows it now; valid until the next Read.
    const rules::Board& Read(const GameManager& game);

private:
    void Number(const GameManager& game);
    // The number of the square listing `pawn`, or -1.
    int SquareIndex(const LudoPawnController& pawn, const rules::Seat& seat) const;
    int ListedSquare(const LudoPawnController& pawn) const;

    rules::Board board_; // the numbered squares, their protection and the seats' paths stay
    std::vector<LudoPathObjectController*> squares_;
    std::array<std::array<const LudoPawnController*, rules::kPawnsPerSeat>, rules::kMaxSeats> pawns_{};
    const GameObject* firstPawn_ = nullptr;
    int seatCount_ = 0;
    // The squares the last read listed pawns on.
    std::array<std::uint8_t, rules::kMaxSeats * rules::kPawnsPerSeat> listed_{};
    int listedCount_ = 0;
};

} // namespace dc
