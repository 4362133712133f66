/*
 * Sets up a match screen and then drives its turns. Awake publishes the screen and subscribes to
 * the relay; Start charges the stake, builds and sorts the seats, binds them to screen slots and
 * starts a coroutine that calls SetTurn once enough seats are ready. A turn ends in SendFinishTurn
 * or BotDelay, which move currentPlayerIndex to the next active seat and call SetTurn again. Two
 * numberings must not be mixed: a seat index is a position in the sorted play order, while a slot
 * is a place on this screen, handed out starting from the local seat.
 */
#include "matchscreen/GameGUIController.h"

#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Audio.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/BotMoves.h"
#include "match/EnumPhoton.h"
#include "match/GameDiceController.h"
#include "match/GameManager.h"
#include "match/IMiniGame.h"
#include "match/LudoPawnController.h"
#include "match/MatchRecorder.h"
#include "match/PlayerObject.h"
#include "match/StaticGameVariablesController.h"
#include "match/rules/Finish.h"
#include "matchscreen/MatchRoom.h"
#include "matchscreen/PlayerAvatarController.h"
#include "matchscreen/SeatData.h"
#include "matchscreen/SeatOrder.h"
#include "matchscreen/UpdatePlayerTimer.h"

#include <algorithm>

namespace dc {

namespace {

// Kept in the world rather than in a global, so the pointer belongs to one world and is null until
// a screen registers itself.
struct InstanceSlot {
    GameGUIController* controller = nullptr;
};

void Play(AudioSource* source) {
    if (source) source->Play();
}

} // namespace

GameGUIController* GameGUIController::Instance() {
    World* world = World::current();
    return world ? world->singleton<InstanceSlot>().controller : nullptr;
}

// Needs a current world, unlike Instance, which answers nullptr without one.
void GameGUIController::SetInstance(GameGUIController* controller) {
    World::current()->singleton<InstanceSlot>().controller = controller;
}

void GameGUIController::Awake() {
    SetInstance(this);
    // The screen holds its own reference to the relay, so OnDestroy unsubscribes from the same
    // relay even if the manager's has been replaced. The handler captures this, so it must not
    // outlive the screen.
    relay = GameManager::Instance().matchRelay;
    relayHandler = relay->AddEventHandler([this](std::uint8_t code, const RelayContent& content, int sender) {
        OnEvent(code, content, sender);
    });
}

void GameGUIController::OnDestroy() {
    if (relay) relay->RemoveEventHandler(relayHandler);
    // Another screen may have registered by now, and its entry must stay.
    if (Instance() == this) SetInstance(nullptr);
}

// The index is not checked: slot must be from 0 to kSlots - 1.
Color GameGUIController::SlotColour(int slot) const {
    const Color table[kSlots] = {colorYellow, colorGreen, colorRed, colorBlue};
    return table[slot];
}

// Empty when there is no back-end manager.
std::string GameGUIController::LocalPlayerId() {
    PlayFabManager* manager = GameManager::Instance().playfabManager;
    return manager ? manager->PlayFabId : std::string();
}

void GameGUIController::Start() {
    GameManager& gm = GameManager::Instance();

    // A private match waits for two ready seats, whatever requiredPlayers says.
    requiredToStart = gm.type == MyGameType::Private ? 2 : gm.requiredPlayers;
    relay->RaiseEvent(static_cast<std::uint8_t>(EnumPhoton::ReadyToPlay), 0);
    TintSlots();
    ChargeStake();
    currentPlayerIndex = 0;
    if (GameObject* holder = GameObject::Find(StaticGameVariablesController::kElementName))
        if (auto* variables = holder->GetComponent<StaticGameVariablesController>())
            emojiSprites = variables->emoji;
    // Must be set before BuildSeats, which uses it as the id of the first seat.
    myId = LocalPlayerId();
    BuildSeats();

    // BuildSeats puts the local seat first, so the list starts out different on each client.
    // Sorting by id gives a common order, which a seat index sent over the relay depends on.
    BubbleSortSeatsById(playerObjects, [](const std::shared_ptr<PlayerObject>& seat) { return seat->id; });
    for (const auto& seat : playerObjects)
        world().log().Info(seat->id);
    ActivePlayersInRoom = static_cast<int>(playerObjects.size());

    // The order matters here: LayOutSlots fills ActivePlayers and the loop below finds myIndex,
    // and BindSeatsToSlots reads both.
    LayOutSlots();
    myIndex = 0;
    for (size_t i = 0; i < playerObjects.size(); ++i)
        if (playerObjects[i]->id == myId) myIndex = static_cast<int>(i);
    gm.myPlayerIndex = myIndex;
    BindSeatsToSlots();

    // "fp" comes from the room; a seat index outside the match falls back to the first seat.
    const int first = gm.firstPlayerInGame;
    currentPlayerIndex = first >= 0 && first < static_cast<int>(playerObjects.size()) ? first : 0;
    gm.currentPlayer = playerObjects.empty() ? nullptr : playerObjects[currentPlayerIndex];
    gm.playerObjects = playerObjects;

    ShowPrizes();
    const bool homeCondition = gm.mode == MyGameMode::Master || gm.mode == MyGameMode::Quick;
    if (homeCondition)
        for (const auto& seat : playerObjects)
            if (seat->homeLockObjects) seat->homeLockObjects->SetActive(true);
    // Written in the other modes too, so an earlier true does not carry over.
    gm.needToKillOpponentToEnterHome = homeCondition;

    // Comes after the slots and the first seat are settled, and before CountReadySeats can take
    // missing seats out of play.
    RecordStart();
    CountReadySeats();
    // CountReadySeats may just have taken seats out, so the finish check runs before the wait for
    // the first turn.
    CheckPlayersIfShouldFinishGame();
    StartCoroutine(WaitForPlayers());
}

void GameGUIController::TintSlots() {
    for (int slot = 0; slot < kSlots; ++slot) {
        const Color colour = SlotColour(slot);
        if (diceBackgrounds[slot])
            if (auto* image = diceBackgrounds[slot]->GetComponent<Image>()) image->color = colour;
        const auto& colours = playersPawnsColors[slot].objectsArray;
        const auto& multiples = playersPawnsMultiple[slot].objectsArray;
        for (size_t j = 0; j < colours.size(); ++j) {
            // The second list may be shorter than the first; a missing partner becomes nullptr and
            // is skipped.
            for (GameObject* element : {colours[j], j < multiples.size() ? multiples[j] : nullptr})
                if (element)
                    if (auto* image = element->GetComponent<Image>()) image->color = colour;
        }
    }
}

void GameGUIController::ChargeStake() {
    GameManager& gm = GameManager::Instance();
    if (!gm.myPlayerData) return;
    MyPlayerData& data = *gm.myPlayerData;
    // Both values go into one update and are worked out when UpdateFrom calls the lambda. With a
    // stake of 100, 500 coins and 7 games become 400 coins and 8 games.
    data.UpdateFrom([&] {
        return UserDataUpdate{{MyPlayerData::CoinsKey, std::to_string(data.GetCoins() - gm.payoutCoins)},
                              {MyPlayerData::GamesPlayedKey, std::to_string(data.GetPlayedGamesCount() + 1)}};
    });
}

void GameGUIController::BuildSeats() {
    GameManager& gm = GameManager::Instance();
    PlayersIDs = {myId};
    names = {gm.nameMy};
    avatars = {gm.avatarMy};
    for (size_t slot = 0; slot < gm.opponentsIDs.size(); ++slot) {
        // An empty id is an unused opponent place. It is skipped in all three lists at once, so
        // one index keeps naming the same participant in each. The opponents' names and avatars
        // must be at least as long as their ids.
        if (gm.opponentsIDs[slot].empty()) continue;
        PlayersIDs.push_back(gm.opponentsIDs[slot]);
        names.push_back(gm.opponentsNames[slot]);
        avatars.push_back(gm.opponentsAvatars[slot]);
    }
    playerObjects.clear();
    // The local seat shows the local record, which is loaded already and was just charged the
    // stake; only the other human seats ask the back-end for theirs.
    playerObjects.push_back(std::make_shared<PlayerObject>(names[0], PlayersIDs[0], avatars[0]));
    playerObjects[0]->data = gm.myPlayerData;
    for (size_t i = 1; i < PlayersIDs.size(); ++i)
        playerObjects.push_back(CreateSeat(names[i], PlayersIDs[i], avatars[i]));
}

void GameGUIController::LayOutSlots() {
    const int seatCount = static_cast<int>(playerObjects.size());
    for (int slot : HiddenSlots(seatCount, SecondPlayerOnDiagonal)) {
        if (Players[slot]) Players[slot]->SetActive(false);
        for (GameObject* pawn : PlayersPawns[slot].objectsArray)
            if (pawn) pawn->SetActive(false);
        if (unusedYards[slot]) unusedYards[slot]->SetActive(true); // its empty spots are no captured pawns
    }
    // ActivePlayers is indexed by visit order, not by slot. With two seats, entry 1 is the
    // opponent's panel wherever SlotOfVisitedSeat puts it; with more seats, entry k is simply slot
    // k.
    if (seatCount == 2)
        ActivePlayers = {Players[0], Players[SlotOfVisitedSeat(1, 2, SecondPlayerOnDiagonal)], nullptr,
                         nullptr};
    else
        ActivePlayers = Players;
}

void GameGUIController::BindSeatsToSlots() {
    const int seatCount = static_cast<int>(playerObjects.size());
    seatSlots.assign(playerObjects.size(), 0);
    for (int k = 0; k < seatCount; ++k) {
        // Walks the play order starting from the local seat: with four seats and myIndex 2, the
        // visits go to seats 2, 3, 0 and 1.
        const int seatIndex = (myIndex + k) % seatCount;
        PlayerObject& seat = *playerObjects[seatIndex];
        const int slot = SlotOfVisitedSeat(k, seatCount, SecondPlayerOnDiagonal);
        seat.timer = PlayersTimers[slot];
        seat.ChatBubble = PlayersChatBubbles[slot];
        seat.ChatBubbleText = PlayersChatBubblesText[slot];
        seat.ChatbubbleImage = PlayersChatBubblesImage[slot];
        seat.dice = PlayersDices[slot];
        seat.pawns = PlayersPawns[slot].objectsArray;
        // Pawns are told the seat index, not the slot, because the slot is only this screen's view
        // of the seat.
        for (GameObject* pawn : seat.pawns)
            if (auto* controller = pawn ? pawn->GetComponent<LudoPawnController>() : nullptr)
                controller->setPlayerIndex(seatIndex);
        seat.homeLockObjects = HomeLockObjects[slot];
        // Must be set before PanelOf, which finds the panel through AvatarObject.
        seat.AvatarObject = ActivePlayers[k];
        if (PlayerAvatarController* panel = PanelOf(seat)) {
            if (panel->Name) panel->Name->text = seat.name;
            if (seat.avatar && panel->Avatar) panel->Avatar->sprite = seat.avatar;
        }
        // Keeps the way back from seat to slot, which RecordStart writes into the record.
        seatSlots[seatIndex] = slot;
        if (slot != 0 && PlayersAvatarsButton[slot])
            if (auto* button = PlayersAvatarsButton[slot]->GetComponent<Button>()) {
                // Earlier listeners go first, so a click opens one seat only. The id is copied
                // into the handler because seat is a reference that ends with this loop pass.
                button->onClick.RemoveAllListeners();
                button->onClick.AddListener([this, id = seat.id] { ButtonClick(id); });
            }
    }
}

void GameGUIController::ShowPrizes() {
    const rules::Prizes prizes =
        rules::PrizesFor(static_cast<int>(playerObjects.size()), GameManager::Instance().payoutCoins);
    firstPlacePrize = prizes.first;
    secondPlacePrize = prizes.second;
    if (firstPrizeText) firstPrizeText->text = std::to_string(firstPlacePrize);
    if (secondPrizeText) secondPrizeText->text = std::to_string(secondPlacePrize);
    // Without a second prize its panel is hidden and the first prize moves into that position, so
    // no gap is left.
    if (secondPlacePrize == 0 && SecondPrizeObject) {
        SecondPrizeObject->SetActive(false);
        if (firstPrizeObject)
            firstPrizeObject->transform().anchoredPosition = SecondPrizeObject->transform().anchoredPosition;
    }
}

void GameGUIController::RecordStart() const {
    const GameManager& gm = GameManager::Instance();
    MatchStart start;
    start.mode = gm.mode;
    start.type = gm.type;
    start.stake = gm.payoutCoins;
    // Four parallel lists with one entry for each seat, in play order.
    for (size_t i = 0; i < playerObjects.size(); ++i) {
        start.seats.push_back(playerObjects[i]->id);
        start.names.push_back(playerObjects[i]->name);
        start.bots.push_back(playerObjects[i]->isBot);
        start.slots.push_back(seatSlots[i]);
    }
    start.local = myIndex;
    // No turn has passed yet, so the current seat is still the first one.
    start.first = currentPlayerIndex;
    start.bt = FormatBotMoves(BotSequences{gm.botDiceValues, gm.botDelays});
    MatchRecorder::Instance().Start(start);
}

// Adds to the ready count for computer seats and for human seats missing from the room; it does
// not reset the count, so what was counted before stays. One computer seat, one present opponent
// and one missing opponent add 2, and the missing one is also taken out of play. Without a room no
// seat is treated as missing.
void GameGUIController::CountReadySeats() {
    GameManager& gm = GameManager::Instance();
    // Offline there is no room: every human seat is here (the local player alone).
    const std::shared_ptr<MatchRoom> room = gm.offlineMode ? nullptr : MatchRoom::Of(world());
    const std::vector<std::string> inRoom = room ? room->PlayerNicknames() : std::vector<std::string>{};
    for (size_t i = 0; i < playerObjects.size(); ++i) {
        const PlayerObject& seat = *playerObjects[i];
        if (PlayerObject::IsBotId(seat.id)) {
            gm.readyPlayersCount += 1;
        } else if (room && std::find(inRoom.begin(), inRoom.end(), seat.id) == inRoom.end()) {
            gm.readyPlayersCount += 1;
            world().log().Info("Ready players: " + std::to_string(gm.readyPlayersCount));
            setPlayerDisconnected(static_cast<int>(i));
        }
    }
}

// Checks the count after each wait of 0.1 seconds, with no time limit. Since the wait comes before
// the check, the first turn does not begin until at least one wait has passed.
Routine GameGUIController::WaitForPlayers() {
    GameManager& gm = GameManager::Instance();
    for (;;) {
        world().log().Info("Waiting for players " + std::to_string(gm.readyPlayersCount) + " - " +
                           std::to_string(requiredToStart));
        co_await Wait(0.1f);
        if (gm.readyPlayersCount >= requiredToStart) {
            // Set before SetTurn, because IsComputerSeatOnTurn answers false until then.
            AllPlayersReady = true;
            SetTurn();
            co_return;
        }
    }
}

PlayerAvatarController* GameGUIController::PanelOf(const PlayerObject& seat) const {
    return seat.AvatarObject ? seat.AvatarObject->GetComponent<PlayerAvatarController>() : nullptr;
}

// A seat without a panel counts as out of play.
bool GameGUIController::IsActive(const PlayerObject& seat) const {
    const PlayerAvatarController* panel = PanelOf(seat);
    return panel && panel->Active;
}

// Starts the turn of the seat at currentPlayerIndex, which the caller must have set. It updates
// the dice shadows, the shared current player, the mini-game and the recorder, then branches by
// who owns the seat.
void GameGUIController::SetTurn() {
    GameManager& gm = GameManager::Instance();
    world().log().Info("SET TURN CALLED");
    if (playerObjects.empty()) return;
    // All dice are shadowed first and the current one is cleared afterwards, so the previous seat
    // need not be known.
    for (const auto& seat : playerObjects)
        if (auto* dice = seat->dice ? seat->dice->GetComponent<GameDiceController>() : nullptr)
            dice->EnableDiceShadow();
    PlayerObject& current = *playerObjects[currentPlayerIndex];
    if (auto* dice = current.dice ? current.dice->GetComponent<GameDiceController>() : nullptr)
        dice->DisableDiceShadow();
    gm.currentPlayer = playerObjects[currentPlayerIndex];
    if (gm.miniGame) {
        // The mini-game gets one flag for each seat, in play order, built afresh because seats may
        // have left since the last hand-over.
        handOverInPlay_.clear();
        for (const auto& seat : playerObjects)
            handOverInPlay_.push_back(IsActive(*seat));
        gm.miniGame->TurnHandedOver(handOverInPlay_);
    }
    // Recorded before the check below, so the turn of a seat that has left is in the record too.
    MatchRecorder::Instance().Turn(currentPlayerIndex);
    const auto left = std::find(leftBeforeTheirTurn.begin(), leftBeforeTheirTurn.end(), currentPlayerIndex);
    if (left != leftBeforeTheirTurn.end()) {
        // Removed from the list before the seat is taken out, so it is handled only once. The
        // return then skips the turn starts below, as nobody is there to play.
        leftBeforeTheirTurn.erase(left);
        setPlayerDisconnected(currentPlayerIndex);
        CheckPlayersIfShouldFinishGame();
        return;
    }
    if (current.id == myId)
        SetMyTurn();
    else if (current.isBot)
        BotTurn();
    else
        SetOpponentTurn();
}

// Moves to the next active seat after from, without starting its turn; SetTurn must follow. With
// four seats and from 3 it tries 0, 1, 2 and finally 3 itself. The index and the shared current
// player are written at each try, so they agree wherever the search stops.
void GameGUIController::setCurrentPlayerIndex(int from) {
    GameManager& gm = GameManager::Instance();
    const int count = static_cast<int>(playerObjects.size());
    // The match ends before fewer than two seats are active, so a full round always finds one;
    // the bound only keeps a broken state from spinning.
    for (int candidate = from + 1; candidate <= from + count; ++candidate) {
        currentPlayerIndex = candidate % count;
        gm.currentPlayer = playerObjects[currentPlayerIndex];
        if (IsActive(*playerObjects[currentPlayerIndex])) return;
    }
}

void GameGUIController::SetMyTurn() {
    GameManager& gm = GameManager::Instance();
    gm.isMyTurn = true;
    if (gm.miniGame) gm.miniGame->setMyTurn();
    StartTimer();
}

void GameGUIController::SetOpponentTurn() {
    world().log().Info("Opponent turn");
    Play(oppoTurnSource);
    GameManager::Instance().isMyTurn = false;
    StartTimer();
}

// Sounds like an opponent's turn to the local player, but this client has to play it, so the
// mini-game is told to move for the seat.
void GameGUIController::BotTurn() {
    GameManager& gm = GameManager::Instance();
    Play(oppoTurnSource);
    gm.isMyTurn = false;
    world().log().Info("Bot Turn");
    StartTimer();
    if (gm.miniGame) gm.miniGame->BotTurn(true);
}

// Passes the turn on at once, with no wait of its own and no relay event.
void GameGUIController::BotDelay() {
    if (FinishWindowActive) return;
    setCurrentPlayerIndex(currentPlayerIndex);
    SetTurn();
}

void GameGUIController::SendFinishTurn() {
    // With the finish window up or fewer than two seats left there is nobody to hand over to.
    if (FinishWindowActive || ActivePlayersInRoom < 2) return;
    if (playerObjects[currentPlayerIndex]->isBot) {
        // Every client plays the computer seats itself and moves past them on its own.
        BotDelay();
        return;
    }
    // The event carries the seat that ends its turn, not the next one.
    relay->RaiseEvent(static_cast<std::uint8_t>(EnumPhoton::NextPlayerTurn), myIndex);
    world().log().Info("PLAYER BEFORE: " + std::to_string(currentPlayerIndex));
    // Counts from myIndex, since past the computer-seat branch it is the local player's turn that
    // ends.
    setCurrentPlayerIndex(myIndex);
    world().log().Info("PLAYER AFTER: " + std::to_string(currentPlayerIndex) +
                       " isbot: " + (playerObjects[currentPlayerIndex]->isBot ? "True" : "False"));
    SetTurn();
    if (GameManager::Instance().miniGame) GameManager::Instance().miniGame->setOpponentTurn();
}

void GameGUIController::PlayMyTurnSound() {
    Play(myTurnSource);
}

bool GameGUIController::IsComputerSeatOnTurn() const {
    // With one seat left no hand-over follows: a computer seat still on turn then has just
    // finished, and the match only waits for the last seat's finish.
    if (!AllPlayersReady || FinishWindowActive || ActivePlayersInRoom < 2) return false;
    const int seats = static_cast<int>(playerObjects.size());
    return currentPlayerIndex >= 0 && currentPlayerIndex < seats && playerObjects[currentPlayerIndex]->isBot;
}

// Switches the current seat's timer on and the others off in one pass, so no StopTimers call is
// needed first.
void GameGUIController::StartTimer() {
    for (size_t i = 0; i < playerObjects.size(); ++i)
        if (GameObject* timer = playerObjects[i]->timer)
            timer->SetActive(static_cast<int>(i) == currentPlayerIndex);
}

void GameGUIController::StopTimers() {
    for (const auto& seat : playerObjects)
        if (seat->timer) seat->timer->SetActive(false);
}

// Gives nullptr when there are no seats or the seat has no timer; PauseTimers and restartTimer
// then do nothing.
UpdatePlayerTimer* GameGUIController::CurrentTimer() const {
    if (playerObjects.empty() || !playerObjects[currentPlayerIndex]->timer) return nullptr;
    return playerObjects[currentPlayerIndex]->timer->GetComponent<UpdatePlayerTimer>();
}

void GameGUIController::PauseTimers() {
    if (UpdatePlayerTimer* timer = CurrentTimer()) timer->Pause();
}

void GameGUIController::restartTimer() {
    if (UpdatePlayerTimer* timer = CurrentTimer()) timer->restartTimer();
}

} // namespace dc
