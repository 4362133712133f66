/*
 * Puts a question between a request to leave and GameGUIController::LeaveGame, and lets Escape
 * open or close it.
 */
#include "matchscreen/LeaveMatchQuestion.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/World.h"
#include "matchscreen/GameGUIController.h"

namespace dc {

void LeaveMatchQuestion::Update() {
    if (!world().input().GetKeyDown("Escape")) return;
    if (dialog && dialog->activeSelf())
        Cancel();
    else
        Ask();
}

void LeaveMatchQuestion::Ask() {
    if (!screen) return;
    // Without a dialog nothing could be confirmed, so the request goes straight through.
    if (screen->iFinished || screen->FinishWindowActive || !dialog) {
        screen->LeaveGame(false);
        return;
    }
    dialog->SetActive(true);
}

void LeaveMatchQuestion::Confirm() {
    if (dialog) dialog->SetActive(false);
    if (screen) screen->LeaveGame(false);
}

void LeaveMatchQuestion::Cancel() {
    if (dialog) dialog->SetActive(false);
}

} // namespace dc
