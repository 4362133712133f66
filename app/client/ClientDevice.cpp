/*
 * Sets up one client device and ends it. Construction makes the world current, stores the services
 * in it, adds the relay hooks, points the back-end client at its address and registers the scenes
 * before asking for the first one. The hooks share one flag that tells a requested disconnection
 * from a lost one. Destruction keeps the back-end client running for a short while so that pending
 * writes can finish.
 */
#include "app/client/ClientDevice.h"

#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "app/scenes/GameScene.h"
#include "app/scenes/LoginSplash.h"
#include "app/scenes/MenuScene.h"
#include "engine/core/GameObject.h"
#include "match/GameManager.h"
#include "online/MatchmakingManager.h"
#include "online/RelayConnection.h"
#include "platform/backend/BackendClient.h"

#include <chrono>
#include <memory>
#include <utility>

namespace dc {

namespace {

// The login side reaches the relay connection (a layer above it) through these. A disconnection
// the device asked for (the menu's switch-user) is no lost connection: only a lost one sends the
// device back to "LoginSplash" to log in again.
void ConnectRelayHooks(ClientServices& services) {
    // Shared by the three lambdas below, which outlive this call; the last copy frees it.
    auto asked = std::make_shared<bool>(false);
    services.relay.appId = RelayAppId();
    services.connectRelay = [asked](const std::string& playFabId, const std::string& token) {
        *asked = false;
        // The relay settings are looked up in the current world at the time of the call, so the
        // hook holds no reference to `services`.
        return RelayConnection::Instance().Connect(ClientServices::Of(*World::current()).relay, playFabId,
                                                   token);
    };
    services.disconnectRelay = [asked] {
        *asked = true;
        RelayConnection::Instance().client.Disconnect();
    };
    services.setRelayBackgroundTimeout = [](float seconds) {
        RelayConnection::Instance().client.backgroundTimeout = seconds;
    };
    MatchmakingManager::Instance().switchUser = [asked] {
        // Reads and clears the flag in one step: after a requested disconnection the first call
        // returns here, and a later one, with the flag false again, goes on to switch the user.
        if (std::exchange(*asked, false)) return;
        if (PlayFabManager* manager = GameManager::Instance().playfabManager) manager->switchUser();
    };
    services.joinRoomAndStartGame = [] { MatchmakingManager::Instance().JoinRoomAndStartGame(); };
}

constexpr auto kWritesGrace = std::chrono::seconds(3);

} // namespace

ClientDevice::ClientDevice(const ClientServices& services, WorldOptions options, SceneArt& art)
    : world_(std::move(options)), scope_(world_) {
    ClientServices& mine = ClientServices::Of(world_);
    // The copy must come before the hooks are connected, or it would overwrite them.
    mine = services;
    ConnectRelayHooks(mine);
    BackendClient::Current().Configure(mine.backendUrl, StaticStrings::PlayFabTitleID);
    RegisterLoginSplash(world_, art);
    RegisterMenuScene(world_, art);
    RegisterGameScene(world_, art);
    world_.scenes().LoadScene("LoginSplash");
}

ClientDevice::~ClientDevice() {
    BackendClient& backend = BackendClient::Current();
    // This body runs before the members are destroyed, so the world is still current while answers
    // are pumped. An unreachable back-end delays the exit by about three seconds at most.
    const auto deadline = std::chrono::steady_clock::now() + kWritesGrace;
    while (backend.pending() > 0 && std::chrono::steady_clock::now() < deadline) {
        backend.WaitForAnswers(10);
        backend.Pump();
    }
}

} // namespace dc
