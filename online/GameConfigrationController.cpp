/*
 * Lets the player choose a mode and a stake, writes both into GameManager and starts the chosen
 * kind of game. OnEnable hooks up the toggles and returns to the first stake and classic mode;
 * OnDisable unhooks them and resets the controls. Stake changes go through UpdateBid, which keeps
 * the label, the buttons and the stored stake in step. startGame checks the coins against that
 * stored stake, which a code lookup may have replaced.
 */
#include "online/GameConfigrationController.h"

#include "account/MyPlayerData.h"
#include "account/StaticStrings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "match/GameManager.h"
#include "online/MatchmakingManager.h"
#include "online/SetMyData.h"

namespace dc {

namespace {

constexpr int kLastBid = static_cast<int>(StaticStrings::bidValues.size()) - 1;

const char* TitleOf(MyGameType type) {
    switch (type) {
    case MyGameType::Private:
        return "Private Room";
    case MyGameType::FourPlayer:
        return "Four Players";
    case MyGameType::TwoPlayer:
        break;
    }
    return "Two Players";
}

} // namespace

void GameConfigrationController::OnEnable() {
    GameManager& game = GameManager::Instance();
    for (size_t i = 0; i < Toggles.size(); ++i) {
        if (!Toggles[i]) continue;
        // The listener id is kept so that OnDisable can remove it; otherwise each new opening of
        // the screen would add another listener.
        toggleListeners_[i] = Toggles[i]->onValueChanged.AddListener([this, i](bool on) {
            ChangeGameMode(on, modes[i]);
            // One mode at a time: switching one on switches the others off.
            if (on)
                for (size_t other = 0; other < Toggles.size(); ++other)
                    if (other != i && Toggles[other]) Toggles[other]->SetIsOnWithoutNotify(false);
        });
    }
    currentBidIndex = 0;
    UpdateBid(true);
    // Silent, so that no listener runs for these; the first toggle is then switched on with its
    // event.
    for (size_t i = 1; i < Toggles.size(); ++i)
        if (Toggles[i]) Toggles[i]->SetIsOnWithoutNotify(false);
    if (Toggles[0]) Toggles[0]->SetIsOn(true);
    // Set directly as well, so that the mode does not depend on a toggle being there or firing.
    game.mode = MyGameMode::Classic;
    if (TitleText) TitleText->text = TitleOf(game.type);
    if (privateRoomJoin) privateRoomJoin->SetActive(game.type == MyGameType::Private);
}

void GameConfigrationController::OnDisable() {
    for (size_t i = 0; i < Toggles.size(); ++i)
        if (Toggles[i]) Toggles[i]->onValueChanged.RemoveListener(toggleListeners_[i]);
    if (privateRoomJoin) privateRoomJoin->SetActive(false);
    currentBidIndex = 0;
    // The stored stake is left alone: startGame hides this screen once a game is under way, and
    // that game still needs its stake.
    UpdateBid(false);
    for (size_t i = 0; i < Toggles.size(); ++i)
        if (Toggles[i]) Toggles[i]->SetIsOnWithoutNotify(i == 0);
}

void GameConfigrationController::UpdateBid(bool changeBidInGM) {
    if (bidText) bidText->text = StaticStrings::bidValuesStrings[currentBidIndex];
    if (changeBidInGM) GameManager::Instance().payoutCoins = StaticStrings::bidValues[currentBidIndex];
    if (MinusButton) MinusButton->interactable = currentBidIndex != 0;
    // With the buttons off at either end and the checks in IncreaseBid and DecreaseBid, the index
    // stays within the stake table.
    if (PlusButton) PlusButton->interactable = currentBidIndex != kLastBid;
}

void GameConfigrationController::IncreaseBid() {
    if (currentBidIndex < kLastBid) ++currentBidIndex;
    UpdateBid(true);
}

void GameConfigrationController::DecreaseBid() {
    if (currentBidIndex > 0) --currentBidIndex;
    UpdateBid(true);
}

void GameConfigrationController::ChangeGameMode(bool isActive, MyGameMode mode) {
    // Switching a toggle off is ignored, so it cannot overwrite the mode just switched on.
    if (isActive) GameManager::Instance().mode = mode;
}

void GameConfigrationController::setCreatedProvateRoom() {
    GameManager::Instance().JoinedByID = false;
}

void GameConfigrationController::startGame() {
    GameManager& game = GameManager::Instance();
    const int coins = game.myPlayerData ? game.myPlayerData->GetCoins() : 0;
    // Coins equal to the stake are enough: 250 covers 250, 249 does not. Without player data the
    // balance counts as 0.
    if (coins < game.payoutCoins) {
        if (game.dialog) game.dialog->SetActive(true);
        return;
    }
    MatchmakingManager& matchmaking = MatchmakingManager::Instance();
    if (game.type != MyGameType::Private) {
        matchmaking.JoinRoomAndStartGame();
    } else {
        // For a room joined by code, the code dialog has already asked to join, so nothing is
        // created here.
        if (game.JoinedByID) {
            Debug::Log("Joined by id!");
        } else {
            Debug::Log("Joined and created");
            matchmaking.CreatePrivateRoom();
        }
        if (SetMyData* screen =
                game.matchPlayerObject ? game.matchPlayerObject->GetComponent<SetMyData>() : nullptr)
            screen->MatchPlayer();
    }
    HideThisScreen();
}

void GameConfigrationController::HideThisScreen() {
    gameObject().SetActive(false);
}

} // namespace dc
