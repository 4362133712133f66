/*
 * Two long-lived objects register themselves with GameManager in Start and take the entry back in
 * destroy, so other code reaches them through GameManager without searching a scene.
 */
#include "account/ConnectionLostController.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "match/GameManager.h"

namespace dc {

void ConnectionLostController::Start() {
    gameObject().DontDestroyOnLoad();
    GameManager::Instance().connectionLost = &gameObject();
    // A device that is offline when the dialog starts sees it at once, with no login failure
    // needed.
    if (world().application().internetReachability == NetworkReachability::NotReachable) showDialog();
}

void ConnectionLostController::showDialog() {
    if (canvas) canvas->SetActive(true);
}

void ConnectionLostController::closeApp() {
    world().application().Quit();
}

void ConnectionLostController::destroy() {
    GameManager& game = GameManager::Instance();
    // Cleared only while it still names this object, so the entry of a newer dialog survives the
    // end of an older one.
    if (game.connectionLost == &gameObject()) game.connectionLost = nullptr;
    GameObject::Destroy(gameObject());
}

void ReconnectWindowController::Start() {
    gameObject().DontDestroyOnLoad();
    GameManager::Instance().reconnectingWindow = window;
}

void ReconnectWindowController::destroy() {
    GameManager& game = GameManager::Instance();
    if (game.reconnectingWindow == window) game.reconnectingWindow = nullptr;
    GameObject::Destroy(gameObject());
}

void ShowConnectionLost() {
    if (GameObject* dialog = GameManager::Instance().connectionLost)
        if (auto* controller = dialog->GetComponent<ConnectionLostController>()) controller->showDialog();
}

} // namespace dc
