/*
 * Turns a press on a table button into a game. The table's seats and stake go into the shared
 * GameManager, the balance is compared with the fee, and control then passes either to the online
 * matchmaking or to the preparation of an offline match with computer names and avatars.
 */
#include "menu/SelectedTabluButtonClicked.h"

#include "account/MyPlayerData.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "match/GameManager.h"
#include "match/StaticGameVariablesController.h"
#include "matchscreen/OfflineMatch.h"
#include "menu/InitMenuScript.h"
#include "menu/RandomName.h"

namespace dc {

namespace {

// Gives an empty list when the tables object or its component is absent.
std::vector<std::shared_ptr<Sprite>> ComputerAvatars() {
    GameObject* holder = GameObject::Find(StaticGameVariablesController::kElementName);
    auto* tables = holder ? holder->GetComponent<StaticGameVariablesController>() : nullptr;
    return tables ? tables->avatars : std::vector<std::shared_ptr<Sprite>>{};
}

} // namespace

void SelectedTabluButtonClicked::Start() {
    if (auto* button = gameObject().GetComponent<Button>()) {
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([this] { startGame(); });
    }
}

void SelectedTabluButtonClicked::startGame() {
    GameManager& gm = GameManager::Instance();
    gm.GameScene = "GameScene";
    gm.requiredPlayers = tableNumber;
    // Without a player record the balance counts as 0, so a table with a positive fee opens the
    // dialog.
    const int coins = gm.myPlayerData ? gm.myPlayerData->GetCoins() : 0;
    world().log().Info("Fee: " + std::to_string(fee) + "  Coins: " + std::to_string(coins));
    // A balance equal to the fee is enough: 500 coins pass for a fee of 500.
    if (coins < fee) {
        if (gm.dialog) gm.dialog->SetActive(true);
        return;
    }
    if (!gm.offlineMode) {
        gm.tableNumber = tableNumber;
        gm.payoutCoins = fee;
        InitMenuScript::startRandomGame();
        return;
    }
    gm.payoutCoins = fee;
    // The win counts of the statistics follow the table's seats.
    gm.type = tableNumber == 4 ? MyGameType::FourPlayer : MyGameType::TwoPlayer;
    // A game scene that is already running is not prepared again.
    if (gm.gameSceneStarted) return;
    RandomName* names = RandomName::Instance();
    PrepareOfflineMatch(world(), names ? names->nameList : DefaultComputerNames(), ComputerAvatars());
}

} // namespace dc
