/*
 * Records who finishes in which place, pays the local player's prize, takes leavers out of play
 * and decides when the match is over. A finish or a leave lowers ActivePlayersInRoom, and
 * CheckPlayersIfShouldFinishGame then uses that count to go on or to open the finish window. These
 * methods call each other in a circle, so iFinished, playersFinished and FinishWindowActive must
 * be set before the nested calls; they stop a finish from being counted, paid or shown twice.
 */
#include "account/MyPlayerData.h"
#include "account/StaticStrings.h"
#include "ads/UnionAdsHelper.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Audio.h"
#include "engine/ui/Text.h"
#include "match/EnumPhoton.h"
#include "match/GameManager.h"
#include "match/LudoPawnController.h"
#include "match/MatchRecorder.h"
#include "match/PlayerObject.h"
#include "matchscreen/GameFinishWindowController.h"
#include "matchscreen/GameGUIController.h"
#include "matchscreen/MatchRoom.h"
#include "matchscreen/PlayerAvatarController.h"

#include <algorithm>

namespace dc {

void GameGUIController::FinishedGame() {
    const GameManager& gm = GameManager::Instance();
    if (!gm.currentPlayer) return;
    // The id is copied because the turn can move on to another player while SetFinishGame is still
    // running.
    const std::string id = gm.currentPlayer->id;
    SetFinishGame(id, id == LocalPlayerId());
}

// The result is the index that turn events and MatchRecorder use for a seat, or -1 when the id
// belongs to nobody in the match. Callers must test for -1 before indexing.
int GameGUIController::GetPlayerPosition(const std::string& id) const {
    for (size_t i = 0; i < playerObjects.size(); ++i)
        if (playerObjects[i]->id == id) return static_cast<int>(i);
    return -1;
}

void GameGUIController::SetFinishGame(const std::string& id, bool me) {
    if (me && iFinished) return;
    const int position = GetPlayerPosition(id);
    if (position < 0) return; // no seat of this match
    // Another device's finish is heard twice, from its last walk here and from its event 178.
    const std::shared_ptr<PlayerObject> seat = playerObjects[position];
    if (std::find(playersFinished.begin(), playersFinished.end(), seat) != playersFinished.end()) return;
    world().log().Info("SET FINISH");
    ActivePlayersInRoom -= 1;

    playersFinished.push_back(seat);
    // Taken after the push, so the first seat to finish gets place 1.
    const int place = static_cast<int>(playersFinished.size());
    MatchRecorder::Instance().Finish(position, place);

    PlayerAvatarController* panel = PanelOf(*seat);
    if (panel) {
        if (panel->Name) panel->Name->text = "";
        panel->Active = false;
        panel->finished = true;
        if (place == 1 && panel->Crown) panel->Crown->SetActive(true);
    }
    if (seat->dice) seat->dice->SetActive(false);

    if (me) {
        if (std::shared_ptr<MatchRoom> room = MatchRoom::Of(world()))
            room->SetBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
        // Set before the turn is passed on and the finish check runs, since both can lead back
        // here through StopAndFinishGame.
        iFinished = true;
        if (ActivePlayersInRoom >= 0) {
            // Goes out before the NextPlayerTurn that SendFinishTurn can raise; the turn check in
            // OnEvent on the other devices relies on this order.
            relay->RaiseEvent(static_cast<std::uint8_t>(EnumPhoton::FinishedGame), LocalPlayerId());
            world().log().Info("set finish call finish turn");
            SendFinishTurn();
        }
        WriteFinishRewards(place);
    } else if (GameManager::Instance().currentPlayer && GameManager::Instance().currentPlayer->isBot) {
        // The turn moves past the computer seat that just finished.
        SendFinishTurn();
    }

    if (panel) panel->ShowPosition(place);
    CheckPlayersIfShouldFinishGame();
}

void GameGUIController::WriteFinishRewards(int place) {
    GameManager& gm = GameManager::Instance();
    // Only the first two places earn a prize.
    if (place > 2 || !gm.myPlayerData) return;
    MyPlayerData& data = *gm.myPlayerData;
    const int prize = place == 1 ? firstPlacePrize : secondPlacePrize;
    if (place == 1 && WinSound) WinSound->Play();
    // The callback borrows this method's locals by reference, so it must not be kept after
    // UpdateFrom returns. It writes new totals, not differences: 500 coins and a prize of 180 are
    // stored as "680", and total earnings grow by the same 180. A win is counted for first place
    // alone, under the key of the match type.
    data.UpdateFrom([&] {
        UserDataUpdate update = {
            {MyPlayerData::CoinsKey, std::to_string(data.GetCoins() + prize)},
            {MyPlayerData::TotalEarningsKey, std::to_string(data.GetTotalEarnings() + prize)}};
        if (place == 1 && gm.type == MyGameType::TwoPlayer)
            update[MyPlayerData::TwoPlayerWinsKey] = std::to_string(data.GetTwoPlayerWins() + 1);
        else if (place == 1 && gm.type == MyGameType::FourPlayer)
            update[MyPlayerData::FourPlayerWinsKey] = std::to_string(data.GetFourPlayerWins() + 1);
        return update;
    });
}

void GameGUIController::CheckPlayersIfShouldFinishGame() {
    if (FinishWindowActive) return;
    // One seat is left. If the local player has not finished, that ends the match and gives them
    // the next place. If they have, a computer seat is placed last and the match ends, while
    // another human simply plays on.
    if (ActivePlayersInRoom == 1) {
        if (!iFinished) {
            StopAndFinishGame();
        } else if (CheckIfOtherPlayerIsBot()) {
            AddBotToListOfWinners();
            StopAndFinishGame();
        }
    } else if (ActivePlayersInRoom == 0) {
        StopAndFinishGame();
    } else if (ActivePlayersInRoom >= 2 && iFinished && TIPButtonObject) {
        TIPButtonObject->SetActive(true);
    }
}

// More than a query: it marks the computer seat finished, which keeps it out of the "others" list
// in ShowGameFinishWindow once AddBotToListOfWinners has placed it. Active stays set, because that
// method still looks for an active seat.
bool GameGUIController::CheckIfOtherPlayerIsBot() {
    for (const auto& seat : playerObjects) {
        PlayerAvatarController* panel = PanelOf(*seat);
        if (seat->isBot && panel && panel->Active) {
            panel->finished = true;
            return true;
        }
    }
    return false;
}

void GameGUIController::AddBotToListOfWinners() {
    for (size_t i = 0; i < playerObjects.size(); ++i) {
        const auto& seat = playerObjects[i];
        if (seat->isBot && IsActive(*seat)) {
            playersFinished.push_back(seat);
            // The place is again the size after the push: with only the local player finished, the
            // computer seat gets 2.
            MatchRecorder::Instance().Finish(static_cast<int>(i), static_cast<int>(playersFinished.size()));
        }
    }
}

// If the local player is still playing as the last active seat, SetFinishGame lowers the count
// from 1 to 0 and its own finish check comes back here. That inner call finds iFinished set and
// opens the window; the outer ShowGameFinishWindow then returns at once.
void GameGUIController::StopAndFinishGame() {
    StopTimers();
    SetFinishGame(LocalPlayerId(), true);
    ShowGameFinishWindow();
}

void GameGUIController::ShowGameFinishWindow() {
    if (FinishWindowActive) return;
    FinishWindowActive = true;
    std::vector<std::shared_ptr<PlayerObject>> others;
    for (const auto& seat : playerObjects) {
        const PlayerAvatarController* panel = PanelOf(*seat);
        // A seat that left unfinished is no longer Active, so it appears in neither list.
        if (panel && panel->Active && !panel->finished) others.push_back(seat);
    }
    // Seat indices in finishing order: if seat 1 finished before seat 0, this holds 1, 0.
    std::vector<int> order;
    for (const auto& seat : playersFinished)
        order.push_back(GetPlayerPosition(seat->id));
    MatchRecorder::Instance().End(order, firstPlacePrize, secondPlacePrize);
    if (auto* window =
            GameFinishWindow ? GameFinishWindow->GetComponent<GameFinishWindowController>() : nullptr)
        window->showWindow(playersFinished, others, firstPlacePrize, secondPlacePrize);
}

void GameGUIController::OnPlayerLeftRoom(const std::string& nickname) {
    world().log().Info("Player disconnected: " + nickname);
    const int position = GetPlayerPosition(nickname);
    if (position >= 0 && LeavesAtItsTurn(position)) {
        // The seat still counts as active for now, so there is nothing for the finish check to
        // decide yet.
        leftBeforeTheirTurn.push_back(position);
        return;
    }
    if (position >= 0) setPlayerDisconnected(position);
    CheckPlayersIfShouldFinishGame();
}

// The devices hear of a leave at different moments of the turn that is being played, so a seat
// taken out of play at once would send its pawns home before a move on one device and after it
// on another. Every device reaches the leaver's own turn at the same point of the match; there
// the seat leaves play everywhere. A leave that ends the match, or one during the leaver's own
// turn, before the start or of a finished seat, takes effect at once.
bool GameGUIController::LeavesAtItsTurn(int seat) const {
    if (!AllPlayersReady || FinishWindowActive || currentPlayerIndex == seat) return false;
    const PlayerAvatarController* panel = PanelOf(*playerObjects[seat]);
    // The leaver is still in the count: with 3 active, two remain and play goes on, but with 2
    // only one remains and the match has to end now.
    return panel && panel->Active && !panel->finished && ActivePlayersInRoom > 2;
}

void GameGUIController::setPlayerDisconnected(int index) {
    requiredToStart -= 1;
    if (FinishWindowActive || index < 0 || index >= static_cast<int>(playerObjects.size())) return;
    PlayerObject& seat = *playerObjects[index];
    PlayerAvatarController* panel = PanelOf(seat);
    // Read before PlayerLeftRoom changes the panel. SetFinishGame already took a finished seat out
    // of the count, so it is not subtracted again and its pawns stay where they are.
    const bool finished = panel && panel->finished;
    if (!finished) ActivePlayersInRoom -= 1;
    world().log().Info("Active players: " + std::to_string(ActivePlayersInRoom));
    MatchRecorder::Instance().Left(index);
    // Passes the turn on only while at least two seats remain; otherwise the caller's finish check
    // ends the match. If R1 leaves seat 2 on its turn with 4 active, the count becomes 3 and seat
    // 3 is current. Before the start only the index moves.
    if (currentPlayerIndex == index && ActivePlayersInRoom >= 2) {
        setCurrentPlayerIndex(index);
        if (AllPlayersReady) SetTurn();
    }
    world().log().Info("za petla");
    if (panel) panel->PlayerLeftRoom();
    if (seat.dice) seat.dice->SetActive(false);
    if (!finished)
        for (GameObject* pawn : seat.pawns)
            if (auto* controller = pawn ? pawn->GetComponent<LudoPawnController>() : nullptr)
                controller->GoToInitPosition();
}

void GameGUIController::LeaveGame(bool finishWindow) {
    // A finished player who has not come from the finish window is shown it instead of leaving;
    // the room is left on a later call with finishWindow true.
    if (iFinished && !finishWindow) {
        ShowGameFinishWindow();
        UnionAdsHelper::Instance().ShowInterstitial();
        return;
    }
    World& w = world();
    // With nothing stored the count begins at 1, so the first leave writes 2.
    w.prefs().SetInt("GamesPlayed", w.prefs().GetInt("GamesPlayed", 1) + 1);
    // After this call the method works only through w and the singletons, not through members of
    // this controller.
    w.scenes().LoadScene("MenuScene");
    if (std::shared_ptr<MatchRoom> room = MatchRoom::Of(w)) {
        room->SetBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
        room->LeaveRoom();
    }
    GameManager& gm = GameManager::Instance();
    gm.roomOwner = false;
    gm.resetAllData();
    UnionAdsHelper::Instance().ShowInterstitial();
}

} // namespace dc
