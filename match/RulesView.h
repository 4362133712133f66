#pragma once

#include "match/rules/Board.h"

#include <vector>

namespace dc {

class GameManager;
class LudoPathObjectController;

// Reads the match scene's pawns and squares into the rules' plain board, so that the rules
// decide on what the scene shows. The squares are numbered once per match from the seats'
// paths; the pawns' positions, joints and the squares' lists are read at every call.
class RulesView {
public:
    rules::Board Read(const GameManager& game);

private:
    void Number(const GameManager& game);

    rules::Board layout_; // the numbered squares, their protection and the seats' paths
    std::vector<LudoPathObjectController*> squares_;
    const LudoPathObjectController* firstStart_ = nullptr;
    int seatCount_ = 0;
};

} // namespace dc
