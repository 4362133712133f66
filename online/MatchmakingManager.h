#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "match/EnumPhoton.h"
#include "match/MatchRelay.h"
#include "platform/backend/UserData.h"
#include "platform/relay/RelayClient.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dc {

class ControlAvatars;
class PlayFabManager;
class SetMyData;
struct Sprite;

// PlayFabManager's relay side: the lobby, random matchmaking by the match key, private rooms,
// the opponent slots filled from the back-end's user data, computer seats when nobody comes, and
// the start of the match scene on every device of the room. It lives on the relay connection's
// object (kept across scene loads) and hears every relay callback and room event for the whole
// run, so nothing is lost while a scene loads. Everything runs on the world's main thread.
class MatchmakingManager : public Component, public RelayCallbacks {
public:
    // The manager of the current world (with its relay connection), created on first use.
    static MatchmakingManager& Instance();

    void Awake() override;
    void OnDestroy() override;

    // This client created the current room.
    bool roomOwner = false;
    // A room name for `join`.
    std::string roomname;
    // The account switch after a lost relay connection; set by the login side.
    std::function<void()> switchUser;

    // Random matchmaking with the match key of GameManager's mode, type and stake: the
    // matchmaking screen is shown and a random room with that key is joined, or created.
    void JoinRoomAndStartGame();
    // Act once the client is on the master server and in the lobby (polled every 0.05 s).
    void TryToJoinRandomRoom(RelayProperties expectedProperties);
    void TryToCreateGameAfterFailedToJoinRandom(RelayRoomOptions options);
    // The options of a new random room: the match key, fresh "bt" sequences and a random first
    // seat "fp" (drawn from this device's random source).
    RelayRoomOptions RandomRoomOptions();
    // A private room with a fresh eight-digit code and the stake as "pc". The relay lists it
    // to nobody: it is found only by its code (FindRoomByCode).
    void CreatePrivateRoom();
    // Joins the room named `roomname`.
    void join();
    // Asks the relay for the private room with exactly this code; `done` gets its stake ("pc",
    // the largest int when it has none) or nothing when no such room exists or the lookup was
    // refused, with the relay's message.
    void FindRoomByCode(const std::string& code,
                        std::function<void(std::optional<int> stake, const std::string& message)> done);

    // Starting the match.
    void StartGame();
    void startGameScene();
    // Loads "GameScene" once per match (a second call does nothing), as soon as the opponents'
    // data has come.
    void LoadGameScene();

    // Computer seats.
    void WaitForNewPlayer();
    void StartGameWithBots();
    void LoadBots();
    void AddBots();
    Routine AddBot(int slot, std::vector<std::string> names);

    // An opponent slot was filled (a human's data arrived, or a computer seat): counts the
    // arrival, shows it on the matchmaking screen and, on the master client, restarts the bot
    // wait or starts the match once the room is complete.
    void PlayerJoined(int slot, const std::string& id);
    // The first opponent slot whose id is empty, or 0 when all are taken.
    int GetFirstFreeSlot() const;
    void getOpponentData(const UserDataMap& data, int slot, bool socialAvatar, int avatarIndex,
                         const std::string& id);
    void loadImageOpponent(const std::string& url, int slot, const std::string& id);

    void DisconnecteFromPhoton();

    // Room events 171, 173, 174 and 179 (the others belong to the match scene).
    void OnEvent(std::uint8_t code, const RelayContent& content, int senderId);

    // The room's master names the humans of the match in its 173, 174 and 171 (see
    // docs/protocol.md): joins reach the devices at different moments, so without it one device
    // could seat a late joiner where another seats a computer.
    std::vector<std::string> MatchHumans() const;
    // Follows the master's list: the opponents it names take the first slots in its order (one
    // this device has not heard of yet is asked for from the back-end), computer seats keep the
    // slots after them, and anyone else in the room is no player of this match. False when the
    // local player is not named: it leaves the room (a private room shows "Room closed", random
    // matchmaking starts again).
    bool FollowSeats(const std::string& seatList);

    void OnConnectedToMaster() override;
    void OnJoinedLobby() override;
    void OnJoinRandomFailed(int code, const std::string& message) override;
    void OnCreatedRoom() override;
    void OnCreateRoomFailed(int code, const std::string& message) override;
    void OnJoinedRoom() override;
    void OnJoinRoomFailed(int code, const std::string& message) override;
    void OnPlayerEnteredRoom(const RelayPlayer& player) override;
    void OnPlayerLeftRoom(const RelayPlayer& player) override;
    void OnMasterClientSwitched(const RelayPlayer& newMaster) override;
    void OnRoomPropertiesUpdate(const RelayProperties& changed) override;
    void OnLeftRoom() override;
    void OnDisconnected(RelayDisconnectCause cause, const std::string& message) override;
    void OnRoomFound(const std::string& code, bool found, const RelayProperties& properties,
                     const std::string& message) override;

    // The match key of GameManager's mode, type and stake ("ClassicTwoPlayer500").
    static std::string MatchKey();

private:
    RelayClient& client() const;
    // Polls every 0.05 s until the client is in the lobby and `request` could be sent.
    Routine SendFromLobby(std::function<bool()> request);
    ControlAvatars* screen() const;
    SetMyData* matchPlayer() const;
    PlayFabManager* playfab() const;
    // Asks the back-end for the data of this opponent and fills its slot when it comes.
    void RequestOpponentData(const std::string& id);
    void CloseRoom();
    // Every opponent slot with an id has its name (its back-end data or a computer seat's).
    bool OpponentsKnown() const;
    Routine LoadWhenOpponentsKnown();
    std::vector<std::shared_ptr<Sprite>> BuiltInAvatars() const;

    // The opponent slot whose player's arrival PlayerJoined counted.
    std::array<bool, 3> counted_{};
    // The humans of the match as the master named them; empty until it has.
    std::vector<std::string> seats_;
    void TakeSeats(const std::vector<std::string>& humans);
    void RaiseWithSeats(EnumPhoton code);

    bool turnedAway_ = false; // not on the master's list: leaving this room
    std::uint64_t lobbyRequests_ = 0;

    int eventHandler_ = 0;
    std::function<void(std::optional<int>, const std::string&)> codeLookup_;
    std::string codeLookupName_;
    bool sceneLoadWaiting_ = false;
    // Back-end answers check it, so none lands on a destroyed manager.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

} // namespace dc
