/*
 * Drives the matchmaking screen: reset prepares it for the current game type, then joins and
 * departures switch each opponent slot between its invite button and its avatar. The names,
 * pictures and room id it works with live in GameManager, so they have to be stored there before a
 * slot is shown as filled. It also sets the relay client's background timeout, which is long for a
 * private room's owner and after a cancel, and short for other players. References may be null:
 * the small helpers at the top skip a missing object or component.
 */
#include "online/ControlAvatars.h"

#include "account/StaticStrings.h"
#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Audio.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "online/MatchmakingManager.h"
#include "online/RelayConnection.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/share/ShareSheet.h"

namespace dc {

namespace {

void Show(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

void SetUsable(GameObject* object, bool usable) {
    if (Button* button = object ? object->GetComponent<Button>() : nullptr) button->interactable = usable;
}

void SetText(GameObject* object, const std::string& text) {
    if (Text* label = object ? object->GetComponent<Text>() : nullptr) label->text = text;
}

void Play(AudioSource* sound) {
    if (sound) sound->Play();
}

RelayClient& Client() {
    return RelayConnection::Instance().client;
}

} // namespace

void ControlAvatars::Awake() {
    GameManager::Instance().controlAvatars = &gameObject();
}

void ControlAvatars::OnDestroy() {
    GameManager& game = GameManager::Instance();
    // Clears the registration only if it is still this object's, so that a screen registered later
    // is not unhooked by the end of an older one.
    if (game.controlAvatars == &gameObject()) game.controlAvatars = nullptr;
}

bool ControlAvatars::OwnsPrivateRoom() const {
    const GameManager& game = GameManager::Instance();
    return game.type == MyGameType::Private && !game.JoinedByID;
}

void ControlAvatars::OnApplicationPause(bool paused) {
    // Sends what is still queued, since the process may get no more time to do it once it is in
    // the background.
    Client().SendOutgoingCommands();
    Debug::Log(paused ? "Application pause" : "Application resume");
}

// Brings the screen back to its state before anyone has joined. The game type and JoinedByID must
// be set first, because they decide who counts as the owner and thus the timeout, the room code
// and the invite buttons.
void ControlAvatars::reset() {
    GameManager& game = GameManager::Instance();
    SetUsable(startButtonPrivate, false);
    const bool owner = OwnsPrivateRoom();
    if (owner) {
        Debug::Log("Timeout infinity");
        Client().backgroundTimeout = 300.0f;
    } else {
        Debug::Log("Timeout 0.2s");
        Client().backgroundTimeout = 0.2f;
    }
    GameSceneLoaded = false;
    // A private or four-player game needs 4 players while four-player mode is enabled and 2
    // otherwise; a two-player game needs 2 in either case.
    game.requiredPlayers =
        game.type == MyGameType::TwoPlayer ? 2 : (StaticStrings::isFourPlayerModeEnabled ? 4 : 2);
    Show(RoomIDObject, owner);
    // This placeholder is also a signal: shareWhenCodeKnown waits until updateRoomID has replaced
    // it.
    if (owner) SetText(RoomIDText, kFetching);
    Show(CancelButton, false);
    Show(startButtonPrivate, owner);
    for (int slot = 0; slot < kSlots; ++slot) {
        Show(InviteToJoinButtons[slot], owner);
        Show(OppoAvatar[slot], false);
    }
    if (!StaticStrings::isFourPlayerModeEnabled)
        for (int slot = 1; slot < kSlots; ++slot) {
            Show(OppoAvatar[slot], false);
            Show(InviteToJoinButtons[slot], false);
        }
    Show(matchPlayersCanvas, true);
    // Slot 0 is used in every game; slots 1 and 2 get a progress bar only when more than one
    // opponent is expected.
    for (int slot = 0; slot < kSlots; ++slot)
        Show(OppoProgressBar[slot], slot == 0 || game.requiredPlayers != 2);
}

void ControlAvatars::setCancelButton() {
    if (GameManager::Instance().type == MyGameType::Private) Show(CancelButton, true);
}

void ControlAvatars::updateRoomID(const std::string& id) {
    GameManager::Instance().privateRoomID = id;
    SetText(RoomIDText, id);
}

void ControlAvatars::setPrivateStartUsable(bool usable) {
    SetUsable(startButtonPrivate, usable);
}

void ControlAvatars::PlayerJoined(int index, const std::string&) {
    // Slots count opponents, not seats: 0 to 2 are valid, and any other index is ignored.
    if (index < 0 || index >= kSlots) return;
    Play(playerJoin);
    Show(InviteToJoinButtons[index], false);
    Show(OppoAvatar[index], true);
    // With no picture stored, the image keeps the sprite it has.
    if (const auto& picture = GameManager::Instance().opponentsAvatars[index])
        if (Image* image = OppoAvatarImage[index] ? OppoAvatarImage[index]->GetComponent<Image>() : nullptr)
            image->sprite = picture;
    if (Text* label = OppoAvatar[index] ? OppoAvatar[index]->GetComponentInChildren<Text>(true) : nullptr)
        label->text = GameManager::Instance().opponentsNames[index];
}

void ControlAvatars::PlayerDisconnected(int index) {
    if (index < 0 || index >= kSlots) return;
    Play(playerLeft);
    if (OwnsPrivateRoom()) Show(InviteToJoinButtons[index], true);
    Show(OppoAvatar[index], false);
}

void ControlAvatars::ShowJoinFailed(const std::string& error) {
    Show(FailedToJoinRoomWindow, true);
    if (FailedToJoinRoomWindow)
        if (GameObject* message = FailedToJoinRoomWindow->FindChild("Message")) SetText(message, error);
}

void ControlAvatars::StartGamePrivate() {
    MatchmakingManager::Instance().StartGame();
}

std::string ControlAvatars::ShareText(const std::string& code) const {
    const Application& app = world().application();
    return "Join me in " + app.productName + ". My PRIVATE ROOM CODE is: " + code + "\n\nDownload " +
           app.productName + " from: " + app.storePageAddress();
}

void ControlAvatars::ShareCode() {
    if (canShareRoomCode) StartCoroutine(shareWhenCodeKnown());
}

// Looks at the label every half second until the room code has replaced the placeholder, and keeps
// canShareRoomCode false meanwhile so that further taps start nothing. Without a label there is
// nothing to wait for, and the id held by GameManager is shared.
Routine ControlAvatars::shareWhenCodeKnown() {
    co_await NextFrame();
    canShareRoomCode = false;
    const Text* label = RoomIDText ? RoomIDText->GetComponent<Text>() : nullptr;
    while (label && label->text == kFetching)
        co_await Wait(0.5f);
    canShareRoomCode = true;
    const std::string code = label ? label->text : GameManager::Instance().privateRoomID;
    World& w = world();
    ShareSheet sheet(w.singleton<Clipboard>(), [&w](const std::string& line) { w.log().Info(line); });
    sheet.ShareText("", ShareText(code));
}

void ControlAvatars::cancelMatching() {
    Show(CancelButton, false);
    // The room is left 3 seconds later, and only if nobody has joined by then.
    Invoke("cancelGameInvoke", 3.0f, [this] { cancelGameInvoke(); });
}

void ControlAvatars::cancelGameInvoke() {
    const RelayRoom* room = Client().CurrentRoom();
    // The local player is in the count too: a room of 1 gives 0 others and is left, a room of 2
    // gives 1 and the match goes on. No room counts as 0 others.
    const int others = room ? room->playerCount() - 1 : 0;
    Debug::Log("Length: " + std::to_string(others));
    if (others > 0) return;
    Client().LeaveRoom();
    Show(matchPlayersCanvas, false);
    Client().backgroundTimeout = 300.0f;
    Debug::Log("Timeout 2");
}

// Closes the screen and restores the long timeout, but does not leave the room itself.
void ControlAvatars::cancelGame() {
    Show(cantPlayNowNotice, false);
    Show(matchPlayersCanvas, false);
    Client().backgroundTimeout = 300.0f;
    Debug::Log("Timeout 1");
}

void ControlAvatars::CancelWaitingForPlayer() {
    Client().LeaveRoom();
}

void ControlAvatars::showLongTimeMessage() {
    // The message may come due after the screen has been closed, so it is shown only while this
    // component is active.
    if (isActiveAndEnabled()) Show(longTimeMessage, true);
}

void ControlAvatars::hideLongTimeMessage() {
    Show(longTimeMessage, false);
}

void ControlAvatars::hideMessageBubble() {
    if (Animator* animator = messageBubble ? messageBubble->GetComponent<Animator>() : nullptr)
        animator->Play("HideBubble");
}

} // namespace dc
