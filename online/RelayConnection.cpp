#include "online/RelayConnection.h"

#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "match/EnumGame.h"
#include "match/EnumPhoton.h"
#include "match/GameDiceController.h"
#include "match/GameManager.h"
#include "match/LudoPawnController.h"
#include "match/PlayerObject.h"
#include "matchscreen/GameGUIController.h"
#include "online/MatchmakingManager.h"
#include "online/RelayMatchRoom.h"
#include "online/RoomProperties.h"

namespace dc {

namespace {

struct ConnectionSlot {
    RelayConnection* connection = nullptr;
};

// A roll or a walk of the match scene is still under way. Outside the match scene the seats of
// the last match are gone with their scene.
bool BoardIsPlaying(const GameManager& game) {
    if (!GameGUIController::Instance()) return false;
    for (const auto& seat : game.playerObjects) {
        if (auto* dice = seat->dice ? seat->dice->GetComponent<GameDiceController>() : nullptr)
            if (auto* animator = dice->diceAnim ? dice->diceAnim->GetComponent<Animator>() : nullptr)
                if (animator->isPlaying()) return true;
        for (GameObject* element : seat->pawns)
            if (auto* pawn = element ? element->GetComponent<LudoPawnController>() : nullptr)
                if (pawn->state == PawnState::Walking) return true;
    }
    return false;
}

// A human's roll, move or turn end reaching a device that still plays a computer seat's turn
// comes from a device that is ahead: it belongs after that turn.
bool ComputerSeatPlays(std::uint8_t code) {
    const bool turnEvent =
        code == std::uint8_t(EnumGame::DiceRoll) || code == std::uint8_t(EnumGame::PawnMove) ||
        code == std::uint8_t(EnumGame::PawnRemove) || code == std::uint8_t(EnumPhoton::NextPlayerTurn);
    const GameGUIController* screen = GameGUIController::Instance();
    if (!turnEvent || !screen || !screen->AllPlayersReady || screen->FinishWindowActive) return false;
    const auto& seats = screen->playerObjects;
    const int current = screen->currentPlayerIndex;
    return current >= 0 && current < static_cast<int>(seats.size()) && seats[current]->isBot;
}

bool MustWait(std::uint8_t code, const GameManager& game) {
    return BoardIsPlaying(game) || ComputerSeatPlays(code);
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
    GameManager::Instance().matchRelay = room;
    MatchRoom::Install(world(), room);
    client.AddCallbackTarget(this);
    gameObject().AddComponent<MatchmakingManager>();
}

void RelayConnection::Update() {
    client.Service();
    room->Release();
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

void RelayConnection::OnOperationRefused(int code, const std::string& message) {
    world().log().Warning("Relay refused an operation: " + std::to_string(code) + " " + message);
}

} // namespace dc
