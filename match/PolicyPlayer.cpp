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

void PolicyPlayer::Update() {
    const GameManager& game = *game_;
    if (!game.isMyTurn || game.myPlayerIndex >= int(game.playerObjects.size())) return;
    const PlayerObject& me = *game.playerObjects[size_t(game.myPlayerIndex)];
    if (auto* dice = me.dice ? me.dice->GetComponent<GameDiceController>() : nullptr)
        if (dice->button && dice->button->interactable) {
            dice->RollDice();
            return;
        }
    if (LudoPawnController* pawn = Choose()) pawn->MakeMove();
}

LudoPawnController* PolicyPlayer::Choose() {
    const GameManager& game = *game_;
    std::vector<LudoPawnController*> offered;
    for (GameObject* element : game.playerObjects[size_t(game.myPlayerIndex)]->pawns) {
        auto* pawn = element ? element->GetComponent<LudoPawnController>() : nullptr;
        auto* button = element ? element->GetComponent<Button>() : nullptr;
        if (pawn && button && button->interactable) offered.push_back(pawn);
    }
    if (offered.empty()) return nullptr;
    switch (policy) {
    case Policy::First:
        return offered.front();
    case Policy::Random:
        return offered[size_t(world().random().Range(0, int(offered.size())))];
    case Policy::Best:
        break;
    }
    return ChooseByMoveScore(offered, offered.front()->ludoController->steps);
}

} // namespace dc
