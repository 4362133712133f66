/*
 * Fills the player window with a profile and its match statistics. One ShowPlayerInfo takes a seat
 * index and looks the player up in GameManager, the other is given the data directly; both end in
 * FillData, which writes the labels and works out the win rate. The buttons depend on whose
 * profile it is: editing for the local player, adding a friend for others.
 */
#include "menu/PlayerInfoController.h"

#include "account/MyPlayerData.h"
#include "account/StaticStrings.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "match/PlayerObject.h"

#include <cmath>

namespace dc {

namespace {

void SetActive(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

void SetText(Text* label, const std::string& text) {
    if (label) label->text = text;
}

} // namespace

void PlayerInfoController::Start() {
    if (!StaticStrings::isFourPlayerModeEnabled) {
        if (FourPlayerWinsValue) FourPlayerWinsValue->gameObject().SetActive(false);
        if (FourPlayerWinsText) FourPlayerWinsText->gameObject().SetActive(false);
    }
    // Keeps the scene's own sprite as the fallback for players without an avatar, before FillData
    // replaces it.
    if (avatar) defaultAvatar = avatar->sprite;
}

void PlayerInfoController::ShowPlayerInfo(int shown) {
    index = shown;
    SetActive(window, true);
    GameManager& gm = GameManager::Instance();
    // Index 0 is the local player, read from GameManager's own fields, so it works without any
    // seats.
    if (shown == 0) {
        FillData(gm.avatarMy, gm.nameMy, gm.myPlayerData);
        SetActive(addFriendButton, false);
        SetActive(editProfileButton, true);
        return;
    }
    // Seats from 1 up must exist in the list; the cast keeps the comparison signed.
    if (shown < 0 || shown >= static_cast<int>(gm.playerObjects.size())) return;
    world().log().Info("Player info " + std::to_string(shown));
    const PlayerObject& seat = *gm.playerObjects[shown];
    FillData(seat.avatar, seat.name, seat.data);
    SetActive(addFriendButton, true);
    SetActive(editProfileButton, false);
}

void PlayerInfoController::ShowPlayerInfo(std::shared_ptr<Sprite> shownAvatar, const std::string& name,
                                          const std::shared_ptr<MyPlayerData>& data) {
    SetActive(editProfileButton, false);
    SetActive(addFriendButton, true);
    SetActive(window, true);
    FillData(std::move(shownAvatar), name, data);
}

std::string PlayerInfoController::WinRate(int won, int played) {
    // Also guards the division when no game has been played.
    if (won == 0 || played == 0) return "0%";
    // nearbyint rounds half to even in the default rounding mode.
    const double rate = std::nearbyint(static_cast<double>(won) / played * 100.0);
    return std::to_string(static_cast<long long>(rate)) + "%";
}

void PlayerInfoController::FillData(std::shared_ptr<Sprite> shownAvatar, const std::string& name,
                                    const std::shared_ptr<MyPlayerData>& data) {
    // Falling back to the default keeps the previously shown player's picture from staying on the
    // window.
    if (avatar) avatar->sprite = shownAvatar ? std::move(shownAvatar) : defaultAvatar;
    SetText(playerName, name);
    // A seat whose record has not arrived yet shows zeros.
    const MyPlayerData empty;
    const MyPlayerData& record = data ? *data : empty;
    const int played = record.GetPlayedGamesCount();
    // Wins of both modes are added, as the played count is compared with them as one total: 3 and
    // 2 wins in 10 games give 50%.
    const int won = record.GetTwoPlayerWins() + record.GetFourPlayerWins();
    SetText(TotalEarningsValue, std::to_string(record.GetTotalEarnings()));
    SetText(GamesPlayedValue, std::to_string(played));
    SetText(CurrentMoneyValue, std::to_string(record.GetCoins()));
    SetText(GamesWonValue, std::to_string(won));
    SetText(WinRateValue, WinRate(won, played));
    SetText(TwoPlayerWinsValue, std::to_string(record.GetTwoPlayerWins()));
    SetText(FourPlayerWinsValue, std::to_string(record.GetFourPlayerWins()));
}

} // namespace dc
