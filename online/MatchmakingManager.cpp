/*
 * Brings a player from the relay's lobby into a room, fills the opponents' slots and starts the
 * match scene. Relay callbacks drive it: entering a room assigns slots and asks the back-end for
 * each opponent's record, and PlayerJoined counts a seat once its data is there. The room's master
 * alone decides when to start or to add computer players, and sends the list of humans with that
 * event so that devices agree on the seating. Slots live in GameManager's parallel opponent
 * arrays, with counted_ and seats_ beside them, and must change together. Slots can move while a
 * request is under way, so late answers find theirs again by player id.
 */
#include "online/MatchmakingManager.h"

#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "ads/AdsManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "match/BotMoves.h"
#include "match/EnumPhoton.h"
#include "match/GameManager.h"
#include "match/PlayerObject.h"
#include "match/StaticGameVariablesController.h"
#include "matchscreen/OfflineMatch.h"
#include "online/ControlAvatars.h"
#include "online/RelayConnection.h"
#include "online/RelayMatchRoom.h"
#include "online/RoomProperties.h"
#include "online/SetMyData.h"
#include "platform/backend/BackendClient.h"
#include "sdk/Qiri.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <limits>

namespace dc {

namespace {

// Seconds between two tries, both for lobby requests and for the wait for opponents' data.
constexpr float kLobbyPoll = 0.05f;
constexpr float kSceneStartDelay = 3.0f;
constexpr float kBotsDelay = 3.0f;
// The name under which the timer is started and cancelled; CancelInvoke finds it only if both use
// the same one.
constexpr const char* kStartWithBots = "StartGameWithBots";
constexpr std::chrono::seconds kOpponentDataWait{5}; // real time: it waits for the network

// A room property as a decimal number: an int, or a text holding exactly one.
std::optional<int> NumberProperty(const RelayProperties& properties, const char* key) {
    const auto found = properties.find(key);
    if (found == properties.end()) return std::nullopt;
    if (found->second.isInt()) return found->second.asInt();
    if (found->second.isString()) {
        const std::string& text = found->second.asString();
        int number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error == std::errc() && end == text.data() + text.size()) return number;
    }
    Debug::LogWarning(std::string("Room property ") + key + " is not a number");
    return std::nullopt;
}

bool IsPrivate() {
    return GameManager::Instance().type == MyGameType::Private;
}

// The slot of an opponent by id, or -1.
int SlotOf(const std::string& id) {
    const auto& ids = GameManager::Instance().opponentsIDs;
    for (int slot = 0; slot < static_cast<int>(ids.size()); ++slot)
        if (ids[slot] == id) return slot;
    return -1;
}

// The 173, 174 and 171 payload: the nicknames of the match's humans separated by ";".
std::vector<std::string> ParseSeatList(const std::string& text) {
    std::vector<std::string> humans;
    size_t begin = 0;
    // With "A;B" the first pass takes "A" and sets begin to 2, the second finds no separator,
    // takes "B" up to the size 3 and sets begin to 4, which ends the loop. Empty pieces are
    // skipped, so "A;;B" gives the same two and "" gives none.
    while (begin <= text.size()) {
        const size_t end = std::min(text.find(';', begin), text.size());
        if (end > begin) humans.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return humans;
}

// One per world, so several worlds in a process each have their own manager. The pointer only
// observes; Awake sets it and OnDestroy clears it.
struct ManagerSlot {
    MatchmakingManager* manager = nullptr;
};

} // namespace

MatchmakingManager& MatchmakingManager::Instance() {
    ManagerSlot& slot = World::current()->singleton<ManagerSlot>();
    // Bringing up the connection is expected to create the manager too, whose Awake fills this
    // same slot. The dereference below relies on that.
    if (!slot.manager) RelayConnection::Instance();
    return *slot.manager;
}

void MatchmakingManager::Awake() {
    // Filled first, so that a lookup made while the connection is being set up already finds this
    // manager.
    world().singleton<ManagerSlot>().manager = this;
    RelayConnection& connection = RelayConnection::Instance();
    connection.client.AddCallbackTarget(this);
    eventHandler_ = connection.room->AddEventHandler([this](std::uint8_t code, const RelayContent& content,
                                                            int sender) { OnEvent(code, content, sender); });
}

void MatchmakingManager::OnDestroy() {
    // Looked up on the own object, and it may be gone already; then there is nothing left to
    // unregister from.
    if (RelayConnection* connection = gameObject().GetComponent<RelayConnection>()) {
        connection->client.RemoveCallbackTarget(this);
        connection->room->RemoveEventHandler(eventHandler_);
    }
    ManagerSlot& slot = world().singleton<ManagerSlot>();
    // Only if it still names this one: a manager that has taken over the slot must keep it.
    if (slot.manager == this) slot.manager = nullptr;
}

RelayClient& MatchmakingManager::client() const {
    return RelayConnection::Instance().client;
}

// Null while no matchmaking screen is registered, as when the match scene has replaced it, so
// callers test the result.
ControlAvatars* MatchmakingManager::screen() const {
    GameObject* holder = GameManager::Instance().controlAvatars;
    return holder ? holder->GetComponent<ControlAvatars>() : nullptr;
}

SetMyData* MatchmakingManager::matchPlayer() const {
    GameObject* holder = GameManager::Instance().matchPlayerObject;
    return holder ? holder->GetComponent<SetMyData>() : nullptr;
}

PlayFabManager* MatchmakingManager::playfab() const {
    return GameManager::Instance().playfabManager;
}

// Random matchmaking pairs players whose keys are equal. Mode, type and stake are all part of it,
// so a player staking 500 does not land in a room for another stake.
std::string MatchmakingManager::MatchKey() {
    const GameManager& game = GameManager::Instance();
    return std::string(ToString(game.mode)) + ToString(game.type) + std::to_string(game.payoutCoins);
}

// Empty when the tables object does not exist; callers check an index against the size before
// using it.
std::vector<std::shared_ptr<Sprite>> MatchmakingManager::BuiltInAvatars() const {
    if (GameObject* holder = GameObject::Find(StaticGameVariablesController::kElementName))
        if (auto* tables = holder->GetComponent<StaticGameVariablesController>()) return tables->avatars;
    return {};
}

// Closing stops further entries and hiding takes the room out of matchmaking. Both are needed once
// the seats are about to be fixed.
void MatchmakingManager::CloseRoom() {
    client().SetRoomOpenAndVisible(false, false);
}

// ---- lobby ----

void MatchmakingManager::OnConnectedToMaster() {
    Debug::Log("Connected to master");
    // SendFromLobby holds requests back until this flag and isInLobby are both set, the latter by
    // OnJoinedLobby.
    if (PlayFabManager* manager = playfab()) manager->isInMaster = true;
    client().JoinLobby();
}

void MatchmakingManager::OnJoinedLobby() {
    Debug::Log("Joined lobby");
    if (PlayFabManager* manager = playfab()) manager->isInLobby = true;
}

// ---- random matchmaking ----

void MatchmakingManager::JoinRoomAndStartGame() {
    if (SetMyData* matchmaking = matchPlayer()) {
        matchmaking->MatchPlayer();
        matchmaking->setBackButton(true);
    }
    TryToJoinRandomRoom({{RoomProperty::MatchKey, MatchKey()}});
}

void MatchmakingManager::TryToJoinRandomRoom(RelayProperties expectedProperties) {
    // The properties move into the callable, because the request is sent from a coroutine after
    // this function has returned.
    StartCoroutine(SendFromLobby(
        [this, expected = std::move(expectedProperties)] { return client().JoinRandomRoom(expected, 0); }));
}

void MatchmakingManager::TryToCreateGameAfterFailedToJoinRandom(RelayRoomOptions options) {
    StartCoroutine(
        SendFromLobby([this, room = std::move(options)] { return client().CreateRoom("", room); }));
}

Routine MatchmakingManager::SendFromLobby(std::function<bool()> request) {
    // One request waits at a time: a newer one, or a match scene that has started, makes it
    // stale (sent later, it took a player who had moved on into a room of another match key).
    const std::uint64_t generation = ++lobbyRequests_;
    // A request the client cannot send yet (still leaving a room, joining the lobby) waits too.
    while (true) {
        co_await Wait(kLobbyPoll);
        // If request 4 is waiting and a new call raises the counter to 5, the older coroutine
        // wakes, sees 4 against 5 and ends without sending.
        if (generation != lobbyRequests_) co_return;
        const PlayFabManager* manager = playfab();
        // The order matters: request() really sends, so it is called only with both flags set.
        // When it returns false, the loop tries again after the next poll.
        if (manager && manager->isInLobby && manager->isInMaster && request()) co_return;
    }
}

RelayRoomOptions MatchmakingManager::RandomRoomOptions() {
    GameManager& game = GameManager::Instance();
    RelayRoomOptions options;
    options.maxPlayers = game.requiredPlayers;
    // Only the properties named here are visible from the lobby, and the match key has to be among
    // them for a random join to filter on it.
    options.customRoomPropertiesForLobby = {RoomProperty::MatchKey, RoomProperty::Listed};
    options.customRoomProperties[RoomProperty::MatchKey] = MatchKey();
    // The creator draws the computer players' moves once and stores them in the room, so that
    // devices that join read the same sequences in OnJoinedRoom.
    options.customRoomProperties[RoomProperty::BotMoves] =
        dc::generateBotMoves(world().random(), game.playerTime);
    // The upper bound is excluded: 0 or 1 with two players, 0 to 3 with four.
    options.customRoomProperties[RoomProperty::FirstPlayer] = world().random().Range(0, game.requiredPlayers);
    return options;
}

void MatchmakingManager::OnJoinRandomFailed(int, const std::string&) {
    // Built now, not when the request goes out, so the room carries the match choice the failed
    // search was made with.
    RelayRoomOptions options = RandomRoomOptions();
    Debug::Log("Create Room: " + MatchKey());
    TryToCreateGameAfterFailedToJoinRandom(std::move(options));
}

void MatchmakingManager::OnCreateRoomFailed(int, const std::string&) {
    Debug::Log("Failed to create room");
    // Runs the whole creation again, so the next try has a newly drawn code as the room's name.
    CreatePrivateRoom();
}

void MatchmakingManager::OnJoinRoomFailed(int, const std::string& message) {
    Debug::Log("Failed to join room");
    if (IsPrivate()) {
        // A private room was chosen by the player, so the reason is shown. In a random match any
        // room will do, and the search below simply starts again.
        if (ControlAvatars* matchmaking = screen()) matchmaking->ShowJoinFailed(message);
        return;
    }
    JoinRoomAndStartGame();
}

// ---- private rooms ----

void MatchmakingManager::CreatePrivateRoom() {
    GameManager& game = GameManager::Instance();
    game.JoinedByID = false;
    RelayRoomOptions options;
    options.maxPlayers = 4;
    // Unlisted, so random matchmaking does not offer it; friends reach it by its code.
    options.isListed = false;
    // Visible from outside the room, so that FindRoomByCode can tell the stake before the player
    // joins.
    options.customRoomPropertiesForLobby = {RoomProperty::PrivateStake};
    options.customRoomProperties[RoomProperty::PrivateStake] = game.payoutCoins;
    std::string code;
    // Built as text, so leading zeros stay part of the name, as in "00417263".
    for (int digit = 0; digit < 8; ++digit)
        code += static_cast<char>('0' + world().random().Range(0, 10));
    Debug::Log("Private room name: " + code);
    StartCoroutine(
        SendFromLobby([this, code, room = std::move(options)] { return client().CreateRoom(code, room); }));
}

// `roomname` must be set beforehand. A refusal by the relay comes back through OnJoinRoomFailed.
void MatchmakingManager::join() {
    client().JoinRoom(roomname);
}

// `done` gets the stake, or no value and a message. It runs at once if the request cannot be sent,
// otherwise from OnRoomFound. One lookup is remembered at a time: a later call replaces it, and
// the answer to the earlier code is then ignored.
void MatchmakingManager::FindRoomByCode(const std::string& code,
                                        std::function<void(std::optional<int>, const std::string&)> done) {
    if (!client().FindRoom(code)) {
        done(std::nullopt, "not connected to the relay");
        return;
    }
    codeLookupName_ = code;
    codeLookup_ = std::move(done);
}

void MatchmakingManager::OnRoomFound(const std::string& code, bool found, const RelayProperties& properties,
                                     const std::string& message) {
    if (!codeLookup_ || code != codeLookupName_) return;
    auto done = std::move(codeLookup_);
    // Cleared before the callback runs, so that `done` may start another lookup without having it
    // wiped here.
    codeLookup_ = nullptr;
    if (!found) {
        done(std::nullopt, message);
        return;
    }
    // A room without a readable stake gives the largest int and not an empty value: the caller can
    // tell "found, stake unknown" from "not found", and a smaller balance does not cover it.
    done(NumberProperty(properties, RoomProperty::PrivateStake).value_or(std::numeric_limits<int>::max()),
         "");
}

// ---- in the room ----

void MatchmakingManager::OnCreatedRoom() {
    Debug::Log("OnCreatedRoom");
    GameManager& game = GameManager::Instance();
    // OnJoinedRoom tests this to tell the creator from a joiner, so it must be set before that
    // callback runs.
    roomOwner = true;
    game.roomOwner = true;
    // The local player counts as one from the start; PlayerJoined adds each opponent.
    game.currentPlayersCount = 1;
    game.privateRoomID = client().CurrentRoom()->name;
    counted_ = {};
    seats_.clear();
    if (ControlAvatars* matchmaking = screen()) matchmaking->updateRoomID(game.privateRoomID);
}

void MatchmakingManager::OnJoinedRoom() {
    Debug::Log("OnJoinedRoom");
    // In a room no lobby request may go out; a waiting one is held until the lobby is joined
    // again.
    if (PlayFabManager* manager = playfab()) manager->isInLobby = false;
    const RelayRoom* room = client().CurrentRoom();
    if (!room) return;
    GameManager& game = GameManager::Instance();
    if (const auto bt = room->customProperties.find(RoomProperty::BotMoves);
        bt != room->customProperties.end()) {
        // A malformed "bt" leaves the sequences as they were.
        if (!bt->second.isString() || !dc::extractBotMoves(bt->second.asString(), game))
            Debug::LogWarning("Room property bt is not well formed; ignored");
    } else {
        // A room without computer seats (a private room): no sequences of an earlier room linger
        // in this match's record.
        game.botDiceValues.clear();
        game.botDelays.clear();
    }
    // A private room is created without this property, so the first seat begins there.
    game.firstPlayerInGame = NumberProperty(room->customProperties, RoomProperty::FirstPlayer).value_or(0);
    Debug::Log("Players in room " + std::to_string(room->playerCount()));
    game.currentPlayersCount = 1;
    counted_ = {};
    seats_.clear();
    // Reset per room, so that a player turned away from the last one can be turned away from this
    // one too.
    turnedAway_ = false;
    if (ControlAvatars* matchmaking = screen()) matchmaking->setCancelButton();

    // playerCount includes the local player: 1 means nobody else is here and the timer for
    // computer players starts. With 2 of 2 the room is full, and the one who filled it closes it
    // as well.
    if (room->playerCount() == 1) {
        game.roomOwner = true;
        WaitForNewPlayer();
    } else if (room->playerCount() >= game.requiredPlayers) {
        CloseRoom();
    }
    // The creator found nobody on entering; its opponents arrive through OnPlayerEnteredRoom.
    if (roomOwner) return;
    if (SetMyData* matchmaking = matchPlayer()) matchmaking->setBackButton(false);
    for (const RelayPlayer& player : room->players) {
        if (player.isLocal) continue;
        // Asked again for each player, since the id stored below takes the slot. This order is
        // local and provisional until TakeSeats applies the master's list.
        const int slot = GetFirstFreeSlot();
        game.opponentsIDs[slot] = player.nickName;
        RequestOpponentData(player.nickName);
    }
}

void MatchmakingManager::OnPlayerEnteredRoom(const RelayPlayer& player) {
    GameManager& game = GameManager::Instance();
    // It came after the master named the match's players (it leaves on hearing them), or the
    // master's list named it before its arrival reached this device.
    if (!seats_.empty() || SlotOf(player.nickName) >= 0) {
        Debug::Log("Joined after the seats were taken: " + player.nickName);
        return;
    }
    // A human has come, so the countdown to computer players stops. On the master, PlayerJoined
    // starts it afresh if seats are still missing once the newcomer's data is in.
    CancelInvoke(kStartWithBots);
    Debug::Log("New player joined " + player.nickName);
    Debug::Log("Players Count: " + std::to_string(game.currentPlayersCount));
    const RelayRoom* room = client().CurrentRoom();
    if (room && room->playerCount() >= game.requiredPlayers) CloseRoom();
    if (ControlAvatars* matchmaking = screen()) matchmaking->setPrivateStartUsable(true);
    const int slot = GetFirstFreeSlot();
    if (!game.opponentsIDs[slot].empty()) return; // every slot is taken
    game.opponentsIDs[slot] = player.nickName;
    RequestOpponentData(player.nickName);
}

void MatchmakingManager::OnPlayerLeftRoom(const RelayPlayer& player) {
    GameManager& game = GameManager::Instance();
    // Set before the scene check below, so that a leaving during the match is recorded as well.
    game.opponentDisconnected = true;
    game.invitationID = "";
    // In the match scene the rest of the leaving is the match screen's.
    if (game.gameSceneStarted) return;
    Debug::Log("PLAYER DISCONNECTED " + player.nickName);
    ControlAvatars* matchmaking = screen();
    const RelayRoom* room = client().CurrentRoom();
    if (matchmaking) matchmaking->setPrivateStartUsable(room && room->playerCount() > 1);
    const int slot = SlotOf(player.nickName);
    // A player without a slot, such as one the master's list left out, has nothing to undo here.
    if (slot < 0) return;
    game.opponentsIDs[slot].clear();
    game.opponentsNames[slot].clear();
    game.opponentsAvatars[slot] = nullptr;
    // AddBots counts seats_ on devices that are not master, so a name left here would hold a seat
    // nobody fills.
    std::erase(seats_, player.nickName);
    // A player whose data had not come yet was never counted.
    if (std::exchange(counted_[slot], false)) game.currentPlayersCount -= 1;
    if (matchmaking) matchmaking->PlayerDisconnected(slot);
    Debug::Log("Current players count: " + std::to_string(game.currentPlayersCount));
}

void MatchmakingManager::OnMasterClientSwitched(const RelayPlayer& newMaster) {
    if (GameManager::Instance().gameSceneStarted) return;
    // A private room ends with its creator. A random one goes on under the new master.
    if (IsPrivate()) {
        client().LeaveRoom();
        if (ControlAvatars* matchmaking = screen()) matchmaking->ShowJoinFailed("Room closed");
        return;
    }
    if (newMaster.isLocal) {
        Debug::Log("Im new master client");
        // Only the master runs the countdown to computer players, so the new one starts its own;
        // otherwise the room would wait without end for more humans.
        WaitForNewPlayer();
    }
}

void MatchmakingManager::OnRoomPropertiesUpdate(const RelayProperties&) {
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%H:%M:%S", std::localtime(&now));
    Debug::Log(std::string("Custom properties changed: ") + text);
}

void MatchmakingManager::OnLeftRoom() {
    Debug::Log("OnLeftRoom called");
    GameManager& game = GameManager::Instance();
    // Must go back to false, or the next room entered as a joiner would be treated as an own one
    // and its players would get no slots.
    roomOwner = false;
    game.roomOwner = false;
    CancelInvoke(kStartWithBots);
    game.resetAllData();
    // Cleared along with the slots that resetAllData empties, as both describe the same seats.
    counted_ = {};
    seats_.clear();
    if (PlayFabManager* manager = playfab()) manager->isInLobby = false;
}

void MatchmakingManager::OnDisconnected(RelayDisconnectCause, const std::string&) {
    Debug::Log("Disconnected from photon");
    if (PlayFabManager* manager = playfab()) {
        // With both flags off, waiting lobby requests stay unsent until the client is connected
        // and in the lobby again.
        manager->isInMaster = false;
        manager->isInLobby = false;
    }
    if (switchUser) switchUser();
}

void MatchmakingManager::DisconnecteFromPhoton() {
    client().Disconnect();
}

// ---- opponents ----

int MatchmakingManager::GetFirstFreeSlot() const {
    const auto& ids = GameManager::Instance().opponentsIDs;
    for (int slot = 0; slot < static_cast<int>(ids.size()); ++slot)
        if (ids[slot].empty()) return slot;
    // Also 0 when no slot is free, so a caller that can meet a full table must check that the slot
    // is really empty.
    return 0;
}

void MatchmakingManager::RequestOpponentData(const std::string& id) {
    // The answer may come after the manager is destroyed. The weak pointer expires with lifetime_,
    // and the callback tests it before touching `this`.
    std::weak_ptr<int> alive = lifetime_;
    BackendClient::Current().GetUserData(
        id,
        [this, alive, id](const UserDataMap& data) {
            if (alive.expired()) return;
            // The player's slot now: the master's list may have moved it, and the player may have
            // left (or the room was left) before the answer came.
            const int slot = SlotOf(id);
            if (slot < 0) return;
            const auto logged = data.find("LoggedType");
            // Without this field the record is unusable: the player keeps the slot but is not
            // counted.
            if (logged == data.end()) {
                Debug::Log("ERROR");
                return;
            }
            const auto name = data.find(MyPlayerData::PlayerName);
            // Accounts other than Facebook ones must have a name. A Facebook record without one
            // goes on, and getOpponentData fills in the guest name.
            if (logged->second.Value != "Facebook") {
                if (name == data.end()) {
                    Debug::Log("ERROR");
                    return;
                }
                GameManager::Instance().opponentsNames[slot] = name->second.Value;
            }
            const auto avatar = data.find("AvatarIndex");
            const bool social = avatar != data.end() && avatar->second.Value == "fb";
            // "2" gives 2, text that is no number gives -1 and thus no picture, and a missing
            // field gives 0. "fb" also gives 0, which is used only if the record has no picture
            // address.
            const int index = avatar != data.end() && !social
                                  ? MyPlayerData::ParseInt(avatar->second.Value).value_or(-1)
                                  : 0;
            getOpponentData(data, slot, social, index, id);
        },
        [](const BackendError& error) { Debug::Log("Data updated error " + error.errorMessage); });
}

void MatchmakingManager::getOpponentData(const UserDataMap& data, int slot, bool socialAvatar,
                                         int avatarIndex, const std::string& id) {
    GameManager& game = GameManager::Instance();
    const auto name = data.find(MyPlayerData::PlayerName);
    game.opponentsNames[slot] = name != data.end() ? name->second.Value : "Guest857643";
    const auto url = data.find("PlayerAvatarUrl");
    if (url != data.end() && socialAvatar) {
        // Counting is left to the picture's callback, so a seat with a downloaded picture joins
        // later than one with a built-in picture.
        loadImageOpponent(url->second.Value, slot, id);
        return;
    }
    Debug::Log("GET OPPONENT DATA: " + std::to_string(avatarIndex));
    const auto avatars = BuiltInAvatars();
    // An index from another player's record is outside input: one outside the table shows none.
    if (avatarIndex >= 0 && avatarIndex < static_cast<int>(avatars.size()))
        game.opponentsAvatars[slot] = avatars[avatarIndex];
    PlayerJoined(slot, id);
}

// The slot parameter is unnamed on purpose of use: the seat is looked up by id when the picture
// arrives, as TakeSeats may have moved it meanwhile.
void MatchmakingManager::loadImageOpponent(const std::string& url, int, const std::string& id) {
    std::weak_ptr<int> alive = lifetime_;
    QiriSDK::Qiri::Instance().GetSprite(url, [this, alive, id](std::shared_ptr<Sprite> picture) {
        // A destroyed manager and a player who has left both end as -1, and the picture is
        // dropped.
        const int slot = alive.expired() ? -1 : SlotOf(id);
        if (slot < 0) return;
        GameManager::Instance().opponentsAvatars[slot] = std::move(picture);
        PlayerJoined(slot, id);
    });
}

// The common end for humans and computer seats. It adds one to the count each time, so it must run
// once per seat. With four players the count goes from 1 to 2 and 3, each restarting the master's
// countdown, and at 4 the master starts the game.
void MatchmakingManager::PlayerJoined(int slot, const std::string& id) {
    Debug::Log("PLAYJOINED");
    GameManager& game = GameManager::Instance();
    game.currentPlayersCount += 1;
    counted_[static_cast<size_t>(slot)] = true;
    if (ControlAvatars* matchmaking = screen()) matchmaking->PlayerJoined(slot, id);
    Debug::Log("Current players count: " + std::to_string(game.currentPlayersCount));
    // The other devices only update their count and screen; they start on the master's event.
    if (!client().IsMasterClient()) return;
    if (game.currentPlayersCount < game.requiredPlayers) {
        WaitForNewPlayer();
        Debug::Log("INVOKE PLAYJOINED");
    } else {
        StartGame();
    }
}

// ---- computer seats ----

void MatchmakingManager::WaitForNewPlayer() {
    if (!client().IsMasterClient() || IsPrivate()) return;
    AdsManager::ShowBanner();
    Debug::Log("START INVOKE");
    // Cancelled first, so that a single countdown is pending however often this is called.
    CancelInvoke(kStartWithBots);
    Invoke(kStartWithBots, StaticStrings::WaitTimeUntilStartWithBots, [this] { StartGameWithBots(); });
}

void MatchmakingManager::StartGameWithBots() {
    // Asked again when the timer fires, because the master may have changed while it ran.
    if (!client().IsMasterClient()) {
        Debug::Log("Not Master client");
        return;
    }
    const RelayRoom* room = client().CurrentRoom();
    // Tests the players in the room and not currentPlayersCount: a human whose data is still on
    // its way already holds a seat and must not be replaced.
    if (room && room->playerCount() < GameManager::Instance().requiredPlayers) {
        Debug::Log("Master Client");
        LoadBots();
    }
}

// Reached on the master from its timer, and on other devices through the StartWithBots event.
void MatchmakingManager::LoadBots() {
    Debug::Log("Close room - add bots");
    CloseRoom();
    // The master waits after closing the room, so that a player already on the way in can still
    // appear and be listed. The others are called when the list exists and need no delay.
    if (client().IsMasterClient())
        Invoke("AddBots", kBotsDelay, [this] { AddBots(); });
    else
        AddBots();
}

void MatchmakingManager::AddBots() {
    Debug::Log("Add Bots with delay");
    const RelayRoom* room = client().CurrentRoom();
    GameManager& game = GameManager::Instance();
    if (!room) return;
    if (client().IsMasterClient()) {
        // The last seats may have been taken by humans during the delay.
        if (room->playerCount() >= game.requiredPlayers) return;
        // The list has to be fixed before it is sent, since RaiseWithSeats reads seats_, and
        // before computer seats are added, so that they follow the humans.
        TakeSeats(MatchHumans());
        RaiseWithSeats(EnumPhoton::StartWithBots);
    } else if (static_cast<int>(seats_.empty() ? room->playerCount() : seats_.size()) >=
               game.requiredPlayers) {
        return;
    }
    // The local player has no slot: two players leave one opponent, four leave three.
    const int opponents = std::min(game.requiredPlayers - 1, static_cast<int>(game.opponentsIDs.size()));
    // Drawn together, so that two computer seats of a match do not share a name.
    std::vector<std::string> names = DrawDistinctNames(world(), DefaultComputerNames(), opponents);
    for (int slot = 0; slot < opponents; ++slot)
        if (game.opponentsIDs[slot].empty()) StartCoroutine(AddBot(slot, names));
}

// `names` is taken by value because the coroutine outlives the caller's loop.
Routine MatchmakingManager::AddBot(int slot, std::vector<std::string> names) {
    // Slot 0 appears within 0.9 seconds and slot 2 between 2.0 and 2.9, so the seats fill one
    // after another like arriving players.
    co_await Wait(static_cast<float>(slot) + world().random().Range(0.0f, 0.9f));
    GameManager& game = GameManager::Instance();
    // A human took the slot while this seat waited.
    if (!game.opponentsIDs[slot].empty()) co_return;
    const auto avatars = BuiltInAvatars();
    // The last picture is never given to a computer seat.
    if (const int pictures = static_cast<int>(avatars.size()) - 1; pictures > 0)
        game.opponentsAvatars[slot] = avatars[world().random().Range(0, pictures)];
    // Made from the slot alone, so devices with the same seating give a computer seat the same id
    // without exchanging it.
    game.opponentsIDs[slot] = "_BOT" + std::to_string(slot);
    game.opponentsNames[slot] = slot < static_cast<int>(names.size()) ? names[slot] : game.opponentsIDs[slot];
    Debug::Log("Name: " + game.opponentsNames[slot]);
    PlayerJoined(slot, game.opponentsIDs[slot]);
}

// ---- the match scene ----

void MatchmakingManager::StartGame() {
    // Nobody may enter, and no countdown may fire, during the delay before the scene.
    CloseRoom();
    CancelInvoke(kStartWithBots);
    Invoke("startGameScene", kSceneStartDelay, [this] { startGameScene(); });
}

void MatchmakingManager::startGameScene() {
    GameManager& game = GameManager::Instance();
    // An opponent may have left during the delay: with 1 of 2 present, the master goes back to
    // waiting and then to computer players. A private match may start with free seats.
    if (game.currentPlayersCount < game.requiredPlayers && !IsPrivate()) {
        WaitForNewPlayer();
        return;
    }
    // Seats are fixed first because both steps below use them: the load checks them and the event
    // carries them.
    TakeSeats(MatchHumans());
    LoadGameScene();
    RaiseWithSeats(IsPrivate() ? EnumPhoton::BeginPrivateGame : EnumPhoton::StartGame);
}

// Safe to call again: the master calls it directly, others on the start events, and a load that
// has happened or is waiting makes a further call do nothing.
void MatchmakingManager::LoadGameScene() {
    GameManager& game = GameManager::Instance();
    game.GameScene = "GameScene";
    if (game.gameSceneStarted || sceneLoadWaiting_) return;
    if (!OpponentsKnown()) {
        // Keeps a second start event from launching another waiting coroutine.
        sceneLoadWaiting_ = true;
        StartCoroutine(LoadWhenOpponentsKnown());
        return;
    }
    AdsManager::HideBanner();
    world().scenes().LoadScene(game.GameScene);
    game.gameSceneStarted = true;
    // Makes a lobby request that is still waiting stale.
    ++lobbyRequests_;
}

// Judged by names alone, so a picture still loading does not hold up the start. In a four-player
// random match, one human and one computer seat make 2, below the 3 needed, and the answer is
// false.
bool MatchmakingManager::OpponentsKnown() const {
    const GameManager& game = GameManager::Instance();
    int seated = 0;
    for (size_t slot = 0; slot < game.opponentsIDs.size(); ++slot) {
        if (game.opponentsIDs[slot].empty()) continue;
        if (game.opponentsNames[slot].empty()) return false;
        ++seated;
    }
    // A random match the master has named the players of starts with every seat taken: computer
    // seats still on their way here (173 came late) are waited for too.
    return seats_.empty() || IsPrivate() || seated >= game.requiredPlayers - 1;
}

// The match screen takes the seats' names and pictures when it starts: a device whose opponents'
// data is still on its way (a slow back-end) starts when it has come, or after a few seconds
// without it. The others wait for its ready signal meanwhile.
Routine MatchmakingManager::LoadWhenOpponentsKnown() {
    Debug::Log("Waiting for the opponents' data");
    const auto deadline = std::chrono::steady_clock::now() + kOpponentDataWait;
    while (!OpponentsKnown() && std::chrono::steady_clock::now() < deadline)
        co_await Wait(kLobbyPoll);
    sceneLoadWaiting_ = false;
    // The room may have been left during the wait, and then there is no match to load.
    if (client().InRoom()) LoadGameScene();
}

void MatchmakingManager::OnEvent(std::uint8_t code, const RelayContent& content, int senderId) {
    Debug::Log("Received event: " + std::to_string(code) + " Sender ID: " + std::to_string(senderId));
    const auto event = static_cast<EnumPhoton>(code);
    const bool startOrBots = event == EnumPhoton::BeginPrivateGame || event == EnumPhoton::StartGame ||
                             event == EnumPhoton::StartWithBots;
    // Only the master's list decides; one without a list leaves the slots as this device has them.
    const std::string* seatList = std::get_if<std::string>(&content);
    const RelayRoom* room = client().CurrentRoom();
    // The sender must be the current master, or its list is not applied. When FollowSeats finds
    // this player missing from the list, the event is dropped and no scene loads.
    if (startOrBots && seatList && !seatList->empty() && room && room->masterClientId == senderId &&
        !FollowSeats(*seatList))
        return;
    switch (event) {
    case EnumPhoton::BeginPrivateGame:
    case EnumPhoton::StartGame:
        LoadGameScene();
        return;
    case EnumPhoton::StartWithBots:
        // The sender is already adding its computer seats, so its own event must not start that
        // again.
        if (senderId != client().LocalPlayer().actorNumber) LoadBots();
        return;
    case EnumPhoton::ReadyToPlay:
        // Counted here, not by the match screen, so that none is lost while the scene loads.
        GameManager::Instance().readyPlayersCount += 1;
        return;
    default:
        return;
    }
}

// ---- the master's list of the match's humans ----

std::vector<std::string> MatchmakingManager::MatchHumans() const {
    // The local player comes first and the rest in slot order. Sent by the master, this order
    // becomes the seating on the other devices.
    std::vector<std::string> humans = {client().LocalPlayer().nickName};
    for (const std::string& id : GameManager::Instance().opponentsIDs)
        if (!id.empty() && !PlayerObject::IsBotId(id)) humans.push_back(id);
    return humans;
}

// Needs TakeSeats to have run, since it sends seats_ as "A;B". An id must not contain ";", or
// ParseSeatList would split it in two.
void MatchmakingManager::RaiseWithSeats(EnumPhoton code) {
    std::string list;
    for (const std::string& id : seats_)
        list += (list.empty() ? "" : ";") + id;
    RelayConnection::Instance().room->RaiseEvent(static_cast<std::uint8_t>(code), list);
}

// Returns whether this device takes part, and thus whether OnEvent should go on with the event.
bool MatchmakingManager::FollowSeats(const std::string& seatList) {
    const std::vector<std::string> humans = ParseSeatList(seatList);
    if (std::find(humans.begin(), humans.end(), client().LocalPlayer().nickName) != humans.end()) {
        TakeSeats(humans);
        return true;
    }
    // The master's next event names the same players: the player leaves once.
    if (client().InRoom() && !std::exchange(turnedAway_, true)) {
        Debug::Log("Not among the players of room " + client().CurrentRoom()->name + ": leaving");
        client().LeaveRoom();
        if (IsPrivate()) {
            if (ControlAvatars* matchmaking = screen()) matchmaking->ShowJoinFailed("Room closed");
        } else {
            // The search waits in SendFromLobby until the client has left this room and is back in
            // the lobby.
            JoinRoomAndStartGame();
        }
    }
    return false;
}

// Rebuilds the opponent slots in the order of `humans`, leaving out the local player. For the list
// A, B, C, device A seats B and C, device B seats A and C, and device C seats A and B. A player
// keeps name, picture and counted state when moved, so nobody is requested or counted twice.
void MatchmakingManager::TakeSeats(const std::vector<std::string>& humans) {
    GameManager& game = GameManager::Instance();
    // Copies of the old state, because a slot may be overwritten before its former occupant has
    // been moved.
    const auto ids = game.opponentsIDs;
    const auto names = game.opponentsNames;
    const auto avatars = game.opponentsAvatars;
    const auto counted = counted_;
    game.opponentsIDs = {};
    game.opponentsNames = {};
    game.opponentsAvatars = {};
    counted_ = {};
    const std::string me = client().LocalPlayer().nickName;
    auto keep = [&](size_t slot, size_t from) {
        game.opponentsIDs[slot] = ids[from];
        game.opponentsNames[slot] = names[from];
        game.opponentsAvatars[slot] = avatars[from];
        counted_[slot] = counted[from];
    };
    size_t slot = 0;
    for (const std::string& id : humans) {
        // The local player uses up no slot, and names beyond the number of slots are ignored.
        if (id == me || slot >= ids.size()) continue;
        const auto from = std::find(ids.begin(), ids.end(), id);
        if (from != ids.end()) {
            keep(slot, static_cast<size_t>(from - ids.begin()));
        } else {
            game.opponentsIDs[slot] = id; // its arrival has not reached this device yet
            RequestOpponentData(id);
        }
        ++slot;
    }
    // Computer seats already added keep their slots, which follow the humans' on every device.
    for (size_t rest = slot; rest < ids.size(); ++rest)
        if (PlayerObject::IsBotId(ids[rest])) keep(rest, rest);
    // Recomputed and not adjusted: the local player plus the seats whose data has come. One
    // requested just above is added later by PlayerJoined.
    game.currentPlayersCount = 1 + static_cast<int>(std::count(counted_.begin(), counted_.end(), true));
    // From here on the list is not empty, which makes OnPlayerEnteredRoom ignore newcomers.
    seats_ = humans;
    ControlAvatars* matchmaking = screen();
    for (size_t s = 0; matchmaking && s < ids.size(); ++s) {
        // Only slots whose occupant changed are redrawn, the old one removed before the new one is
        // shown. These are the screen's own methods, so the count stays as computed, and a seat
        // not yet counted appears when its data comes.
        if (ids[s] == game.opponentsIDs[s]) continue;
        if (counted[s]) matchmaking->PlayerDisconnected(static_cast<int>(s));
        if (counted_[s]) matchmaking->PlayerJoined(static_cast<int>(s), game.opponentsIDs[s]);
    }
}

} // namespace dc
