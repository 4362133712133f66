/*
 * Ends the current login and goes back to the login scene. Both kinds drop the login objects and
 * reset the shared game data; the menu kind also leaves the relay, wipes preferences and stored
 * credentials and logs the back-end client out, while a lost connection only clears the logged
 * flag.
 */
#include "account/SwitchUser.h"

#include "account/ClientServices.h"
#include "account/ConnectionLostController.h"
#include "account/FacebookManager.h"
#include "account/PlayFabManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "match/GameManager.h"
#include "platform/backend/BackendClient.h"
#include "platform/credentials/CredentialStore.h"

namespace dc {

namespace {

void DestroyLoginObjects(GameManager& game) {
    if (game.playfabManager) game.playfabManager->destroy();
    if (game.facebookManager) game.facebookManager->destroy();
    if (game.connectionLost)
        if (auto* dialog = game.connectionLost->GetComponent<ConnectionLostController>()) dialog->destroy();
    // The GameManager is still used after this, so its pointers must not keep naming destroyed
    // components.
    game.playfabManager = nullptr;
    game.facebookManager = nullptr;
    game.connectionLost = nullptr;
}

} // namespace

void SwitchUser(World& world, SwitchUserKind kind) {
    GameManager& game = GameManager::Instance();
    DestroyLoginObjects(game);
    game.avatarMy = nullptr;
    if (kind == SwitchUserKind::Menu) {
        // The relay hook may be unset, so it is tested before the call.
        if (auto disconnect = ClientServices::Of(world).disconnectRelay) disconnect();
        world.prefs().DeleteAll();
        world.prefs().Save();
        CredentialStore(world.application().persistentDataPath).Clear();
        BackendClient::Current().Logout();
    } else {
        game.logged = false;
    }
    game.resetAllData();
    world.scenes().LoadScene("LoginSplash");
}

} // namespace dc
