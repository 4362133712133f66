/*
 * Runs the match screen's add-friend menu. At the start CheckIfPlayerIsFriend registers the menu
 * and its button in GameManager, where the other functions find them, and asks the back-end
 * whether the opponent is already a friend. AddFriend later picks the opponent by the same rule
 * and sends the request. Both hide the button through one shared function.
 */
#include "account/PlayFabAddFriend.h"

#include "account/PlayFabManager.h"
#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "match/EnumPhoton.h"
#include "match/GameManager.h"
#include "match/MatchRelay.h"
#include "match/PlayerObject.h"
#include "platform/backend/BackendClient.h"

namespace dc {

namespace {

std::string LocalId() {
    PlayFabManager* manager = GameManager::Instance().playfabManager;
    return manager ? manager->PlayFabId : std::string();
}

} // namespace

// Seat order decides: with several human opponents the first one found is returned, and empty
// seats are skipped.
std::string FirstOpponentId(const std::string& localId) {
    for (const auto& seat : GameManager::Instance().playerObjects)
        if (seat && seat->id != localId && !PlayerObject::IsBotId(seat->id)) return seat->id;
    return "";
}

void HideAddFriendButton() {
    GameManager& game = GameManager::Instance();
    // The active check keeps the menu from shrinking twice. With a menu height of 300 and a button
    // height of 80, the first call leaves 220 and a second one changes nothing.
    if (!game.friendButtonMenu || !game.friendButtonMenu->activeSelf()) return;
    game.friendButtonMenu->SetActive(false);
    if (game.smallMenu) {
        Vector2& size = game.smallMenu->transform().sizeDelta;
        size.y = std::max(0.0f, size.y - game.friendButtonMenu->transform().sizeDelta.y);
    }
}

void PlayFabAddFriend::Play(const char* state) {
    GameObject* menu = GameManager::Instance().smallMenu;
    if (Animator* animator = menu ? menu->GetComponent<Animator>() : nullptr) animator->Play(state);
}

void PlayFabAddFriend::showMenu() {
    Play("ShowMenuAnimation");
}

void PlayFabAddFriend::hideMenu() {
    Play("hideMenuAnimation");
}

void PlayFabAddFriend::AddFriend() {
    // Hiding comes before the checks, so the menu also closes when there is nobody to add.
    hideMenu();
    if (GameManager::Instance().offlineMode) return;
    const std::string opponent = FirstOpponentId(LocalId());
    if (opponent.empty()) return;
    if (relay) relay->RaiseEvent(static_cast<std::uint8_t>(EnumPhoton::AddedOpponent), 1);
    std::weak_ptr<int> alive = lifetime;
    BackendClient::Current().AddFriend(
        opponent,
        [alive] {
            Debug::Log("Added friend successfully");
            // Only success hides the button; after a failure it stays for another try.
            if (!alive.expired()) HideAddFriendButton();
        },
        [](const BackendError& error) { Debug::Log("Error adding friend: " + error.error); });
}

void CheckIfPlayerIsFriend::Start() {
    GameManager& game = GameManager::Instance();
    // Both must be registered before the offline check, because HideAddFriendButton reads them
    // from GameManager.
    game.smallMenu = mainObject;
    game.friendButtonMenu = AddFriendButton;
    if (game.offlineMode) {
        HideAddFriendButton();
        return;
    }
    // The id is copied into the callback, so the answer is compared with the opponent seated when
    // the request was made.
    const std::string opponent = FirstOpponentId(LocalId());
    std::weak_ptr<int> alive = lifetime;
    BackendClient::Current().GetFriendsList(
        true,
        [alive, opponent](const std::vector<FriendInfo>& friends) {
            if (alive.expired()) return;
            for (const FriendInfo& info : friends) {
                if (!opponent.empty() && info.FriendPlayFabId == opponent) {
                    Debug::Log("Already friends");
                    HideAddFriendButton();
                    return;
                }
            }
        },
        [](const BackendError& error) { Debug::Log("Playfab Error: " + error.errorMessage); });
}

} // namespace dc
