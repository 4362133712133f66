#include "online/RelayConnection.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "match/EnumGame.h"
#include "match/EnumPhoton.h"
#include "match/GameManager.h"
#include "match/IMiniGame.h"
#include "matchscreen/GameGUIController.h"
#include "online/MatchmakingManager.h"
#include "online/RelayMatchRoom.h"
#include "online/RoomProperties.h"

namespace dc {

namespace {

struct ConnectionSlot {
    RelayConnection* connection = nullptr;
};

// A roll, a move, a capture or a turn end.
bool IsTurnEvent(std::uint8_t code) {
    return code == std::uint8_t(EnumGame::DiceRoll) || code == std::uint8_t(EnumGame::PawnMove) ||
           code == std::uint8_t(EnumGame::PawnRemove) || code == std::uint8_t(EnumPhoton::NextPlayerTurn);
}

// What the board plays, in the order it happened on the device of the seat on turn: these never
// pass one another, so a finish, save or digest also waits behind a held turn event.
bool IsBoardEvent(std::uint8_t code) {
    return IsTurnEvent(code) || code == std::uint8_t(EnumGame::DiceSave) ||
           code == std::uint8_t(EnumPhoton::FinishedGame) || code == std::uint8_t(EnumGame::BoardDigest);
}

// The board's events (a roll, a move, a capture, a save, a turn end, a board digest, and a seat's
// finish, which follows its last walk home) wait while this device still plays an earlier roll or
// walk. A human's roll, move, turn end or finish also waits while this device plays a computer
// seat's turn: it comes from a device that is ahead and belongs after that turn (the last human
// finishes on its device as soon as the computer seat before it has). Chat, friend and ready
// events never wait. Outside a match scene there is no board and no match screen to ask.
bool MustWait(std::uint8_t code, const GameManager& game) {
    if (!IsBoardEvent(code)) return false;
    if (game.miniGame && game.miniGame->IsRollOrWalkPlaying()) return true;
    const IMatchScreen* screen = GameGUIController::Instance();
    const bool afterComputerTurn = IsTurnEvent(code) || code == std::uint8_t(EnumPhoton::FinishedGame);
    return afterComputerTurn && screen && screen->IsComputerSeatOnTurn();
}

} // namespace

RelayConnection& RelayConnection::Instance() {
    ConnectionSlot& slot = World::current()->singleton<ConnectionSlot>();
    if (!slot.connection) {
        GameObject& holder = GameObject::Create(kElementName);
        holder.DontDestroyOnLoad();
        holder.AddComponent<RelayConnection>();
    }
    return *slot.connection;
}

void RelayConnection::Awake() {
    world().singleton<ConnectionSlot>().connection = this;
    room = std::make_shared<RelayMatchRoom>(client);
    room->holdIncoming = [](std::uint8_t code) { return MustWait(code, GameManager::Instance()); };
    room->keepsOrder = IsBoardEvent;
    room->onPlayerLeft = [](const std::string& nickname) {
        if (GameGUIController* screen = GameGUIController::Instance()) screen->OnPlayerLeftRoom(nickname);
    };
    GameManager::Instance().matchRelay = room;
    MatchRoom::Install(world(), room);
    client.AddCallbackTarget(this);
    gameObject().AddComponent<MatchmakingManager>();
}

void RelayConnection::Update() {
    client.Service();
    room->Release();
    // What the held events wait for may end later in this frame (a walk's last tween).
    if (room->holding()) world().RequestFrameIn(0);
}

void RelayConnection::LateUpdate() {
    client.SendOutgoingCommands();
}

void RelayConnection::OnDestroy() {
    room->Detach();
    client.RemoveCallbackTarget(this);
    GameManager& game = GameManager::Instance();
    if (game.matchRelay == room) game.matchRelay = std::make_shared<OfflineMatchRelay>();
    if (MatchRoom::Of(world()) == room) MatchRoom::Install(world(), nullptr);
    ConnectionSlot& slot = world().singleton<ConnectionSlot>();
    if (slot.connection == this) slot.connection = nullptr;
}

void RelayConnection::OnApplicationPause(bool paused) {
    client.OnApplicationPause(paused);
}

bool RelayConnection::Connect(const RelaySettings& settings, const std::string& playFabId,
                              const std::string& token) {
    client.authValues = {};
    client.authValues.userId = playFabId;
    client.authValues.AddAuthParameter("username", playFabId);
    client.authValues.AddAuthParameter("Token", token);
    client.nickName = playFabId;
    return client.ConnectUsingSettings(settings, kGameVersion);
}

void RelayConnection::OnPlayerLeftRoom(const RelayPlayer& player) {
    room->PlayerLeft(player.nickName);
}

void RelayConnection::OnOperationRefused(int code, const std::string& message) {
    world().log().Warning("Relay refused an operation: " + std::to_string(code) + " " + message);
}

} // namespace dc
