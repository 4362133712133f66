/*
 * Takes a typed room code, asks the matchmaking manager for the room's stake and, if the player
 * can pay it, joins the room and moves on through the set-up screen. The join button follows the
 * length of the text and is off while a lookup runs. The answer comes back in a callback, which
 * may outlive the dialog.
 */
#include "online/EnterPrivateCodeDialogController.h"

#include "account/MyPlayerData.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "match/GameManager.h"
#include "online/GameConfigrationController.h"
#include "online/MatchmakingManager.h"

namespace dc {

void EnterPrivateCodeDialogController::Start() {
    if (join) join->interactable = false;
}

void EnterPrivateCodeDialogController::OnEnable() {
    if (field) field->SetText("");
    if (confirmationText) confirmationText->SetActive(false);
    if (join) join->interactable = false;
}

void EnterPrivateCodeDialogController::onValueChanged(const std::string& text) {
    const bool complete = text.size() >= kCodeLength;
    if (confirmationText) confirmationText->SetActive(!complete);
    if (join) join->interactable = complete;
}

void EnterPrivateCodeDialogController::JoinByRoomID() {
    if (!field) return;
    GameManager& game = GameManager::Instance();
    // Tells startGame that the room exists already, so that it does not create one.
    game.JoinedByID = true;
    game.payoutCoins = 0;
    const std::string code = field->text();
    Debug::Log("Looking up room " + code);
    // One lookup at a time: the relay answers a few a second per client.
    if (join) join->interactable = false;
    // Expires with the dialog, so a late answer returns before it touches any member.
    std::weak_ptr<int> alive = lifetime_;
    MatchmakingManager::Instance().FindRoomByCode(code, [this, alive, code](std::optional<int> stake,
                                                                            const std::string& message) {
        if (alive.expired()) return;
        // The text may have changed during the lookup, so its length is checked again.
        if (join) join->interactable = field->text().size() >= kCodeLength;
        if (!stake) {
            Debug::Log("no rooms! " + message);
            if (failedDialog) failedDialog->SetActive(true);
            return;
        }
        GameManager& gm = GameManager::Instance();
        gm.payoutCoins = *stake;
        // With 250 coins and a stake of 500 the join is skipped, and startGame below then shows
        // the coins dialog and leaves the set-up screen open.
        if (gm.myPlayerData && gm.myPlayerData->GetCoins() >= *stake) {
            MatchmakingManager& matchmaking = MatchmakingManager::Instance();
            matchmaking.roomname = code;
            matchmaking.join();
        }
        if (auto* setup =
                GameConfiguration ? GameConfiguration->GetComponent<GameConfigrationController>() : nullptr)
            setup->startGame();
        // Started: the dialog goes with the set-up screen.
        if (GameConfiguration && !GameConfiguration->activeSelf()) gameObject().SetActive(false);
    });
}

} // namespace dc
