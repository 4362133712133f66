/*
 * Polls the match state each frame and turns it into a banner with a text. Update asks Current for
 * the prompt, and a null answer hides the banner. Awake must run first, because Current reads
 * game_ without a check.
 */
#include "matchscreen/TurnPrompt.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "match/LudoPawnController.h"
#include "match/PlayerObject.h"
#include "matchscreen/GameGUIController.h"

namespace dc {

const char* TurnPrompt::Current() {
    const GameGUIController* screen = GameGUIController::Instance();
    const auto& onTurn = game_->currentPlayer;
    if (!screen || !screen->AllPlayersReady || screen->FinishWindowActive || screen->iFinished || !onTurn ||
        onTurn->id != screen->myId)
        return nullptr;
    // The pawns of the seat on turn, found again only when another seat's turn comes.
    if (onTurn.get() != pawnsOf_) {
        pawnsOf_ = onTurn.get();
        pawns_.clear();
        for (const GameObject* element : onTurn->pawns)
            if (auto* pawn = element ? element->GetComponent<LudoPawnController>() : nullptr)
                pawns_.push_back(pawn);
    }
    // An active highlight marks a pawn as movable; two or more give a choice, none or one leaves
    // the plain turn prompt.
    int movable = 0;
    for (const LudoPawnController* pawn : pawns_)
        if (pawn->highlight && pawn->highlight->activeSelf()) ++movable;
    return movable >= 2 ? kChoosePawn : kYourTurn;
}

void TurnPrompt::Awake() {
    game_ = &GameManager::Instance();
}

void TurnPrompt::Update() {
    const char* prompt = Current();
    // Comparing pointers is enough because Current returns one of two class constants or null.
    if (label && prompt && prompt != shown_) {
        label->text = prompt;
        shown_ = prompt;
    }
    if (banner && banner->activeSelf() != (prompt != nullptr)) banner->SetActive(prompt != nullptr);
}

} // namespace dc
