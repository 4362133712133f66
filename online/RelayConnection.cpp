#include "online/RelayConnection.h"

#include "account/PlayFabManager.h"
#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "match/GameDiceController.h"
#include "match/GameManager.h"
#include "match/LudoPawnController.h"
#include "match/PlayerObject.h"
#include "online/RelayMatchRoom.h"

namespace dc {

namespace {

struct ConnectionSlot {
    RelayConnection* connection = nullptr;
};

// A roll or a walk of the match scene is still under way.
bool BoardIsPlaying(const GameManager& game) {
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

PlayFabManager* Manager() {
    return GameManager::Instance().playfabManager;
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
    room->holdIncoming = [] { return BoardIsPlaying(GameManager::Instance()); };
    GameManager::Instance().matchRelay = room;
    MatchRoom::Install(world(), room);
    client.AddCallbackTarget(this);
    eventHandler_ = room->AddEventHandler([](std::uint8_t code, const RelayContent& content, int sender) {
        if (PlayFabManager* manager = Manager()) manager->OnEvent(code, content, sender);
    });
}

void RelayConnection::Update() {
    client.Service();
    room->Release();
}

void RelayConnection::OnDestroy() {
    room->RemoveEventHandler(eventHandler_);
    room->Detach();
    client.RemoveCallbackTarget(this);
    GameManager& game = GameManager::Instance();
    if (game.matchRelay == room) game.matchRelay = std::make_shared<OfflineMatchRelay>();
    if (MatchRoom::Of(world()) == room) MatchRoom::Install(world(), nullptr);
    ConnectionSlot& slot = world().singleton<ConnectionSlot>();
    if (slot.connection == this) slot.connection = nullptr;
}

bool RelayConnection::Connect(const RelaySettings& settings, const std::string& playFabId,
                              const std::string& token) {
    client.authValues = {};
    client.authValues.userId = playFabId;
    client.authValues.AddAuthParameter("username", playFabId);
    client.authValues.AddAuthParameter("Token", token);
    client.nickName = playFabId;
    return client.ConnectUsingSettings(settings, "1.4");
}

void RelayConnection::OnJoinedRoom() {
    if (PlayFabManager* manager = Manager()) manager->OnJoinedRoom();
}

void RelayConnection::OnOperationRefused(int code, const std::string& message) {
    world().log().Warning("Relay refused an operation: " + std::to_string(code) + " " + message);
}

} // namespace dc
