/*
 * Shows an invitation to a private room and joins that room when it is accepted. A player who is
 * already in a room must leave it first, so the join is then split: hideDialog starts the
 * departure and OnConnectedToMaster finishes the join later. Both ways end in JoinRoom, which
 * compares the player's coins with the current stake.
 */
#include "account/PhotonChatListener.h"

#include "account/MyPlayerData.h"
#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"

namespace dc {

void PhotonChatListener::Awake() {
    GameManager::Instance().invitationDialog = &gameObject();
    if (!animator) animator = gameObject().GetComponent<Animator>();
}

void PhotonChatListener::OnDestroy() {
    GameManager& game = GameManager::Instance();
    // Another dialog may have registered since, and its entry must survive this one's destruction.
    if (game.invitationDialog == &gameObject()) game.invitationDialog = nullptr;
}

void PhotonChatListener::showInvitationDialog(const std::string& name, const std::string& room) {
    // A non-zero setting turns invitations off; when it was never stored, the default 0 lets them
    // through.
    if (world().prefs().GetInt("EnablePrivateRoomRequestes", 0) != 0) {
        Debug::Log("Invitations OFF");
        return;
    }
    leftRoom = false;
    if (payoutCoinsText) payoutCoinsText->text = std::to_string(GameManager::Instance().payoutCoins);
    if (rejectButton) rejectButton->SetActive(true);
    if (acceptButton) acceptButton->SetActive(true);
    if (okButton) okButton->SetActive(false);
    roomName = room;
    type = "invited";
    if (text) text->text = name + " invite you to private room.";
    gameObject().SetActive(true);
    if (animator) animator->Play("InvitationDialogShow");
}

void PhotonChatListener::hideDialog(const std::string& buttonText) {
    // A refused invitation leaves the player where they were: in their room, with their game type.
    if (buttonText == "accepted") {
        GameManager& game = GameManager::Instance();
        game.type = MyGameType::Private;
        game.JoinedByID = true;
        if (inRoom && inRoom()) {
            // Both flags are set before leaveRoom runs, so OnConnectedToMaster finds them ready
            // however soon it is called.
            leftRoom = true;
            Joined = false;
            if (leaveRoom) leaveRoom();
        } else {
            JoinRoom(buttonText);
        }
    }
    if (animator) animator->Play("InvitationDialogHide");
    gameObject().SetActive(false);
}

void PhotonChatListener::OnConnectedToMaster() {
    // Allows one join per departure: Joined turns later returns to the master server away until
    // another invitation is accepted inside a room.
    if (Joined || !leftRoom) return;
    JoinRoom("accepted");
    Joined = true;
}

void PhotonChatListener::JoinRoom(const std::string& buttonText) {
    if (buttonText != "accepted") return;
    Debug::Log("Trying to join room: " + roomName);
    GameManager& game = GameManager::Instance();
    const int coins = game.myPlayerData ? game.myPlayerData->GetCoins() : 0;
    // A balance equal to the stake is enough. Without a record it counts as 0, so any positive
    // stake opens the dialog instead of joining.
    if (coins < game.payoutCoins) {
        if (game.dialog) game.dialog->SetActive(true);
        return;
    }
    game.privateRoomID = roomName;
    if (joinRoom) joinRoom(roomName);
}

} // namespace dc
