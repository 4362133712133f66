#include "match/RulesView.h"

#include "engine/core/GameObject.h"
#include "match/GameManager.h"
#include "match/LudoPathObjectController.h"
#include "match/LudoPawnController.h"
#include "match/PlayerObject.h"

#include <algorithm>

namespace dc {
namespace {

LudoPawnController* PawnOf(const PlayerObject& seat, int index) {
    GameObject* element = size_t(index) < seat.pawns.size() ? seat.pawns[size_t(index)] : nullptr;
    return element ? element->GetComponent<LudoPawnController>() : nullptr;
}

const LudoPathObjectController* FirstStart(const GameManager& game) {
    if (game.playerObjects.empty()) return nullptr;
    const LudoPawnController* pawn = PawnOf(*game.playerObjects[0], 0);
    return pawn && !pawn->path.empty() ? pawn->path[0] : nullptr;
}

} // namespace

void RulesView::Number(const GameManager& game) {
    layout_ = rules::Board{};
    squares_.clear();
    seatCount_ = int(std::min(game.playerObjects.size(), size_t(rules::kMaxSeats)));
    firstStart_ = FirstStart(game);
    layout_.seatCount = seatCount_;
    for (int seat = 0; seat < seatCount_; ++seat) {
        const LudoPawnController* pawn = PawnOf(*game.playerObjects[size_t(seat)], 0);
        if (!pawn) continue;
        const size_t entries = std::min(pawn->path.size(), size_t(rules::kPathEntries));
        for (size_t entry = 0; entry < entries; ++entry) {
            LudoPathObjectController* square = pawn->path[entry];
            auto known = std::find(squares_.begin(), squares_.end(), square);
            if (known == squares_.end() && squares_.size() < size_t(rules::kMaxSquares)) {
                layout_.protectedSquare[squares_.size()] = square->isProtectedPlace;
                squares_.push_back(square);
                known = squares_.end() - 1;
            }
            layout_.seats[size_t(seat)].path[entry] = std::uint8_t(known - squares_.begin());
        }
    }
}

rules::Board RulesView::Read(const GameManager& game) {
    if (int(game.playerObjects.size()) != seatCount_ || FirstStart(game) != firstStart_) Number(game);
    rules::Board board = layout_;
    board.mode = game.mode;
    board.homeCondition = game.needToKillOpponentToEnterHome;
    board.joints = game.mode == MyGameMode::Master;
    for (int seat = 0; seat < seatCount_; ++seat) {
        const PlayerObject& player = *game.playerObjects[size_t(seat)];
        rules::Seat& rulesSeat = board.seats[size_t(seat)];
        rulesSeat.bot = player.isBot;
        rulesSeat.canEnterHome = player.canEnterHome;
        for (int index = 0; index < rules::kPawnsPerSeat; ++index) {
            const LudoPawnController* pawn = PawnOf(player, index);
            if (!pawn) continue;
            rulesSeat.pawns[size_t(index)] = rules::Pawn{
                std::int8_t(pawn->currentPosition),
                std::int8_t(pawn->pawnInJoint ? pawn->pawnInJoint->index : -1), pawn->mainInJoint};
        }
    }
    for (size_t square = 0; square < squares_.size(); ++square)
        for (const LudoPawnController* pawn : squares_[square]->pawns)
            if (board.squares[square].count < board.squares[square].pawns.size())
                board.squares[square].Add(rules::IdOf(pawn->playerIndex, pawn->index));
    return board;
}

} // namespace dc
