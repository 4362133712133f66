/*
 * Fetches a relay token from the back-end and, in the answer's callback, opens the relay
 * connection with it. The guest must be logged in first, because the user id is read from the
 * PlayFabManager when the token arrives.
 */
#include "app/dev/RelayLogin.h"

#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "engine/core/World.h"
#include "match/GameManager.h"
#include "online/RelayConnection.h"
#include "platform/backend/BackendClient.h"

namespace dc {

void ConnectRelay(World& world, const std::string& host, int port, std::function<void(bool ok)> done) {
    // The callbacks copy the host and `done`, since they may run after this function has returned;
    // the world is held by reference and must still exist then.
    BackendClient::Current().GetPhotonAuthenticationToken(
        StaticStrings::PhotonAppID,
        [&world, host, port, done](const std::string& token) {
            RelaySettings settings;
            settings.server = host;
            settings.port = static_cast<uint16_t>(port);
            settings.appId = StaticStrings::PhotonAppID;
            RelayConnection& connection = RelayConnection::Instance();
            const std::string& id = GameManager::Instance().playfabManager->PlayFabId;
            if (!connection.Connect(settings, id, token)) {
                world.log().Error("Relay connection failed: the client cannot connect");
                done(false);
                return;
            }
            done(true);
        },
        [&world, done](const BackendError& error) {
            world.log().Error("No relay token: " + error.errorMessage);
            done(false);
        });
}

} // namespace dc
