/*
 * Registers with the RelayClient beside it for as long as the component lives, and asks for the
 * lobby as soon as the master connection is reported.
 */
#include "app/client/LobbyArrival.h"

#include "account/PlayFabManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "match/GameManager.h"
#include "online/RelayConnection.h"

namespace dc {

void LobbyArrival::Awake() {
    // RelayConnection must be on this same object; its client's address is kept until OnDestroy
    // takes the callback registration back.
    client_ = &gameObject().GetComponent<RelayConnection>()->client;
    client_->AddCallbackTarget(this);
}

void LobbyArrival::OnDestroy() {
    client_->RemoveCallbackTarget(this);
}

void LobbyArrival::OnConnectedToMaster() {
    Debug::Log("Connected to master");
    // Without a manager the flag is skipped, but the lobby is still joined.
    if (PlayFabManager* manager = GameManager::Instance().playfabManager) manager->isInMaster = true;
    client_->JoinLobby();
}

void LobbyArrival::OnJoinedLobby() {
    Debug::Log("Joined lobby");
    if (PlayFabManager* manager = GameManager::Instance().playfabManager) manager->isInLobby = true;
}

// A disconnection this device asked for (the menu's switch-user) is no lost connection.
void LobbyArrival::OnDisconnected(RelayDisconnectCause cause, const std::string&) {
    if (cause == RelayDisconnectCause::DisconnectByClientLogic) return;
    Debug::Log("Disconnected from photon");
    if (PlayFabManager* manager = GameManager::Instance().playfabManager) manager->switchUser();
}

} // namespace dc
