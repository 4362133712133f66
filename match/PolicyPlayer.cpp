/*
 * Plays the local seat by polling: each Update in its turn finds the seat's dice and pawns if
 * needed, then either rolls or moves one highlighted pawn. The buttons' interactable state alone
 * tells which step is due, so no turn state is kept here.
 */
#include "match/PolicyPlayer.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "match/GameDiceController.h"
#include "match/GameManager.h"
#include "match/LudoGameController.h"
#include "match/LudoPawnController.h"
#include "match/PlayerObject.h"

#include <vector>

namespace dc {

void PolicyPlayer::Awake() {
    game_ = &GameManager::Instance();
}

bool PolicyPlayer::FindLocalSeat() {
    // A found dice marks the search as done, so later frames neither search again nor add the
    // pawns twice.
    if (dice_) return true;
    const GameManager& game = *game_;
    // The seats may not be bound yet; the next Update tries again.
    if (game.myPlayerIndex >= int(game.playerObjects.size())) return false;
    const PlayerObject& me = *game.playerObjects[size_t(game.myPlayerIndex)];
    dice_ = me.dice ? me.dice->GetComponent<GameDiceController>() : nullptr;
    for (GameObject* element : me.pawns) {
        auto* pawn = element ? element->GetComponent<LudoPawnController>() : nullptr;
        auto* button = element ? element->GetComponent<Button>() : nullptr;
        if (pawn && button) pawns_.emplace_back(pawn, button);
    }
    return dice_ != nullptr;
}

void PolicyPlayer::Update() {
    if (!game_->isMyTurn || !FindLocalSeat()) return;
    // It polls: a frame loop that sleeps while nothing is due keeps frames coming for it.
    world().RequestFrameIn(0);
    // An open dice comes first, and the return leaves the choice of a pawn to a later frame.
    if (dice_->button && dice_->button->interactable) {
        dice_->RollDice();
        return;
    }
    if (LudoPawnController* pawn = Choose()) pawn->MakeMove();
}

LudoPawnController* PolicyPlayer::Choose() {
    std::vector<LudoPawnController*>& offered = offered_;
    offered.clear();
    for (auto [pawn, button] : pawns_)
        if (button->interactable) offered.push_back(pawn);
    if (offered.empty()) return nullptr;
    switch (policy) {
    case Policy::First:
        return offered.front();
    case Policy::Random:
        // The upper bound is excluded: with 3 pawns offered the index is 0, 1 or 2.
        return offered[size_t(world().random().Range(0, int(offered.size())))];
    case Policy::Best:
        break;
    }
    // The steps come from the first offered pawn, so the empty list must have been turned away
    // above.
    return ChooseByMoveScore(offered, offered.front()->ludoController->steps);
}

} // namespace dc
