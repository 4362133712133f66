#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "match/IMatchScreen.h"
#include "match/MatchRelay.h"
#include "matchscreen/ObjectGroup.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dc {

class AudioSource;
class GameObject;
class MyPlayerData;
class PlayerAvatarController;
class PlayerObject;
struct Sprite;
class Text;
class UpdatePlayerTimer;

// The match screen of a Ludo match, one per match scene: it turns the participants of the shared
// state into seats on screen, charges the stake, waits until every seat is ready and runs the
// turn order, the seat timers, the room events and the finishing order with the finish window.
//
// Its members are defined by concern: GameGUIController.cpp (start-up and turns),
// GameGUIController_events.cpp (room events, seat information, friendship),
// GameGUIController_finish.cpp (finishing order, finish window, players leaving),
// GameGUIController_share.cpp (the two share actions).
class GameGUIController : public Component, public IMatchScreen {
public:
    static constexpr int kSlots = 4;
    template <class T>
    using PerSlot = std::array<T, kSlots>;

    // The match screen of the current world's match scene, or nullptr.
    static GameGUIController* Instance();
    static void SetInstance(GameGUIController* controller);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // IMatchScreen
    int GetCurrentPlayerIndex() override { return currentPlayerIndex; }
    void PauseTimers() override;
    void restartTimer() override;
    // The local player's (or a computer seat's) turn is over.
    void SendFinishTurn() override;
    // The seat on turn has brought its last needed pawn home.
    void FinishedGame() override;
    void PlayMyTurnSound() override;
    bool IsComputerSeatOnTurn() const override;

    // Turn hand-over.
    void SetTurn();
    void setCurrentPlayerIndex(int from);
    void SetMyTurn();
    void SetOpponentTurn();
    void BotTurn();
    void BotDelay();

    // Seat timers.
    void StartTimer();
    void StopTimers();

    // Room events (codes 171..179); each is acted on only when its sender is the seat it names.
    void OnEvent(std::uint8_t eventcode, const RelayContent& content, int senderid);

    // Buttons.
    void TIPButton();
    void ShowHideChatWindow();
    // Shows a message (text) or an emoji (text null) in the bubble of the seat behind `senderId`.
    void ShowChatBubble(const std::string& senderId, const std::string* text, int emojiIndex);
    void ButtonClick(const std::string& id);
    void AddFriendButtonClick();
    void SetDiceSave() {}
    void LeaveGame(bool finishWindow);
    void FacebookShare();
    void ShareScreenShot();

    // Finishing order.
    void SetFinishGame(const std::string& id, bool me);
    int GetPlayerPosition(const std::string& id) const;
    void CheckPlayersIfShouldFinishGame();
    bool CheckIfOtherPlayerIsBot();
    void AddBotToListOfWinners();
    void StopAndFinishGame();
    void ShowGameFinishWindow();

    // Another player left the room while the match scene is loaded (the relay client reports it).
    void OnPlayerLeftRoom(const std::string& nickname);
    // Takes a seat out of play: its player left the room (or was missing at start-up).
    void setPlayerDisconnected(int index);
    // Seats whose players left during another seat's turn while the match goes on without them;
    // each leaves play when its own turn comes (LeavesAtItsTurn).
    std::vector<int> leftBeforeTheirTurn;

    // The seat panel of a seat.
    PlayerAvatarController* PanelOf(const PlayerObject& seat) const;

    // Scene references, per slot unless noted.
    PerSlot<GameObject*> Players{};
    PerSlot<GameObject*> PlayersTimers{};
    PerSlot<GameObject*> PlayersChatBubbles{};
    PerSlot<GameObject*> PlayersChatBubblesText{};
    PerSlot<GameObject*> PlayersChatBubblesImage{};
    PerSlot<GameObject*> PlayersDices{};
    PerSlot<ObjectGroup> PlayersPawns{};
    PerSlot<GameObject*> HomeLockObjects{};
    PerSlot<GameObject*> PlayersAvatarsButton{};
    PerSlot<GameObject*> diceBackgrounds{};
    PerSlot<ObjectGroup> playersPawnsColors{};
    PerSlot<ObjectGroup> playersPawnsMultiple{};
    PerSlot<GameObject*> unusedYards{}; // a veil over a yard, shown when its slot has no seat
    GameObject* PlayerInfoWindow = nullptr;
    GameObject* ChatWindow = nullptr;
    GameObject* ChatButton = nullptr;
    GameObject* TIPObject = nullptr;
    GameObject* TIPButtonObject = nullptr;
    GameObject* addedFriendWindow = nullptr;
    GameObject* invitiationDialog = nullptr;
    GameObject* GameFinishWindow = nullptr;
    GameObject* ScreenShotController = nullptr;
    GameObject* firstPrizeObject = nullptr;
    GameObject* SecondPrizeObject = nullptr;
    Text* firstPrizeText = nullptr;
    Text* secondPrizeText = nullptr;
    AudioSource* WinSound = nullptr;
    AudioSource* myTurnSource = nullptr;
    AudioSource* oppoTurnSource = nullptr;

    // Slot colours: yellow for slot 0, green for slot 1, red for slot 2, blue for slot 3.
    Color colorRed = Color::FromBytes(250, 12, 12);
    Color colorGreen = Color::FromBytes(8, 174, 30);
    Color colorBlue = Color::FromBytes(0, 86, 255);
    Color colorYellow = Color::FromBytes(255, 163, 0);
    bool SecondPlayerOnDiagonal = true;

    // State.
    std::vector<std::string> PlayersIDs;
    std::vector<std::shared_ptr<Sprite>> avatars;
    std::vector<std::string> names;
    std::vector<std::shared_ptr<PlayerObject>> playerObjects; // play order
    std::string myId;
    int myIndex = 0;
    int currentPlayerIndex = 0;
    int ActivePlayersInRoom = 0;
    int requiredToStart = 0;
    bool AllPlayersReady = false;
    std::string CurrentPlayerID;
    std::vector<std::shared_ptr<Sprite>> emojiSprites;
    int firstPlacePrize = 0;
    int secondPlacePrize = 0;
    std::vector<std::shared_ptr<PlayerObject>> playersFinished;
    bool iFinished = false;
    bool FinishWindowActive = false;
    PerSlot<GameObject*> ActivePlayers{}; // seat panels in use, by visit order

    // Opens the player-information window on PlayerInfoWindow with a seat's avatar, name and
    // record; set at scene level (the window belongs to the menu subsystem).
    std::function<void(std::shared_ptr<Sprite> avatar, const std::string& name,
                       std::shared_ptr<MyPlayerData> data)>
        onShowPlayerInfo;
    // Opens the friend-request dialog (name, id) for an AddFriend event aimed at the local
    // player; set at scene level, empty until that dialog exists.
    std::function<void(const std::string& name, const std::string& id)> onFriendRequest;

    // The local player's back-end id, which is also its relay nickname.
    static std::string LocalPlayerId();

private:
    bool LeavesAtItsTurn(int seat) const;
    Color SlotColour(int slot) const;
    void TintSlots();
    void ChargeStake();
    void BuildSeats();
    void LayOutSlots();
    void BindSeatsToSlots();
    void ShowPrizes();
    void RecordStart() const;
    void CountReadySeats();
    Routine WaitForPlayers();
    bool IsActive(const PlayerObject& seat) const;
    UpdatePlayerTimer* CurrentTimer() const;
    // The relay player with that sender number is the one behind `id`.
    bool SenderIs(int senderid, const std::string& id) const;
    void WriteFinishRewards(int place);

    std::shared_ptr<MatchRelay> relay;
    int relayHandler = -1;
    std::vector<int> seatSlots;        // slot of each seat
    std::vector<bool> handOverInPlay_; // which seats are in play, told at every hand-over
    // Back-end answers check it, so none runs on a destroyed screen.
    std::shared_ptr<int> lifetime = std::make_shared<int>();
};

} // namespace dc
