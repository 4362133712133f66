#include "app/client/ClientDevice.h"

#include "account/StaticStrings.h"
#include "app/client/LobbyArrival.h"
#include "app/scenes/GameScene.h"
#include "app/scenes/LoginSplash.h"
#include "app/scenes/MenuScene.h"
#include "engine/core/GameObject.h"
#include "online/RelayConnection.h"
#include "platform/backend/BackendClient.h"

namespace dc {

namespace {

// The login side reaches the relay connection (a layer above it) through these.
void ConnectRelayHooks(ClientServices& services) {
    services.relay.appId = RelayAppId();
    services.connectRelay = [](const std::string& playFabId, const std::string& token) {
        return RelayConnection::Instance().Connect(ClientServices::Of(*World::current()).relay, playFabId,
                                                   token);
    };
    services.disconnectRelay = [] { RelayConnection::Instance().client.Disconnect(); };
    services.setRelayBackgroundTimeout = [](float seconds) {
        RelayConnection::Instance().client.backgroundTimeout = seconds;
    };
}

} // namespace

ClientDevice::ClientDevice(const ClientServices& services, WorldOptions options, SceneArt& art)
    : world_(std::move(options)), scope_(world_) {
    ClientServices& mine = ClientServices::Of(world_);
    mine = services;
    ConnectRelayHooks(mine);
    BackendClient::Current().Configure(mine.backendUrl, StaticStrings::PlayFabTitleID);
    RegisterLoginSplash(world_, art);
    RegisterMenuScene(world_, art);
    RegisterGameScene(world_, art);
    RelayConnection::Instance().gameObject().AddComponent<LobbyArrival>();
    world_.scenes().LoadScene("LoginSplash");
}

} // namespace dc
