/*
 * Sets up one client world, takes it from guest login to a relay connection, and reduces its match
 * record to what other devices should have recorded too. The constructor builds the world and
 * wires its managers under the world's own scope. LogIn then chains guest login, relay token and
 * connect, each started from the callback of the step before. During matches the recorder's sink
 * appends lines to record, which Comparable can later strip of device-local details.
 */
#include "harness/OnlineDevice.h"

#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "app/dev/GuestLogin.h"
#include "app/dev/MatchAutoplay.h"
#include "app/scenes/GameScene.h"
#include "app/scenes/SceneArt.h"
#include "engine/core/GameObject.h"
#include "match/GameManager.h"
#include "match/MatchRecorder.h"
#include "online/RelayConnection.h"
#include "platform/backend/BackendClient.h"

#include <nlohmann/json.hpp>

namespace dc {

OnlineDevice::OnlineDevice(const OnlineDeviceOptions& options, SceneArt& art, OnlineEndpoints services)
    : services_(std::move(services)) {
    WorldOptions worldOptions;
    worldOptions.clock = options.clock;
    worldOptions.virtualStep = options.frame;
    worldOptions.clockSpeed = options.timeScale;
    worldOptions.seed = options.seed;
    worldOptions.name = options.name;
    worldOptions.logToConsole = false;
    worldOptions.logCaptureLines = 2000;
    world_ = std::make_unique<World>(worldOptions);
    // Makes the new world current for the rest of the constructor. GameManager::Instance() looks
    // up World::current(), so it must not be called before this line.
    World::Scope scope(*world_);
    RegisterGameScene(*world_, art);
    world_->scenes().Register("MenuScene", [](World&) {});
    EnsureImageTables(art);

    GameObject& managerObject = GameObject::Create("PlayFabManager");
    // GameManager keeps a plain pointer to this object's component, so the object has to survive
    // the change between the match and menu scenes.
    managerObject.DontDestroyOnLoad();
    GameManager& game = GameManager::Instance();
    game.playfabManager = &managerObject.AddComponent<PlayFabManager>();
    game.resetAllData();
    BackendClient::Current().Configure(services_.backendUrl, StaticStrings::PlayFabTitleID);
    // A player of the match scene only: it goes with the scene, before the seats go.
    if (options.automaticPlayer)
        world_->scenes().sceneLoaded.AddListener([](const std::string& name) {
            if (name == "GameScene") PlayLocalSeatByComputer();
        });
    // The sink keeps a pointer to this device, which stays put because copying is deleted and no
    // move is declared.
    MatchRecorder::Instance().SetSink([this](std::string_view line) { record.emplace_back(line); });
    connection_ = &RelayConnection::Instance();
}

OnlineDevice::~OnlineDevice() {
    // The world goes with its own scope, so that its components find their world.
    World::Scope scope(*world_);
    // Resetting here, and not in the implicit member destruction, keeps the scope active during
    // teardown. The record member still exists at this point, so a line written by a dying
    // component has somewhere to go.
    world_.reset();
}

// The callbacks run after this method has returned, so they hold copies of done, while the device
// itself is captured by pointer and must outlive them. Each outcome shown reports through done
// once: failed login, refused token, or the result of Connect.
void OnlineDevice::LogIn(std::function<void(const std::string& error)> done) {
    World::Scope scope(*world_);
    LoginGuest(*world_, [this, done](bool ok) {
        if (!ok) return done("guest login failed");
        // Stored before the token is requested, because the token callback passes id_ to Connect.
        id_ = GameManager::Instance().playfabManager->PlayFabId;
        BackendClient::Current().GetPhotonAuthenticationToken(
            services_.relayAppId,
            [this, done](const std::string& token) {
                RelaySettings settings;
                settings.server = services_.relayHost;
                settings.port = static_cast<uint16_t>(services_.relayPort);
                settings.appId = services_.relayAppId;
                done(connection_->Connect(settings, id_, token) ? "" : "cannot connect " + id_);
            },
            [done](const BackendError& error) { done("no relay token: " + error.errorMessage); });
    });
}

bool OnlineDevice::inLobby() const {
    // Asks the world directly instead of calling Instance(), so no scope is needed.
    const PlayFabManager* manager = world_->singleton<GameManager>().playfabManager;
    return manager && manager->isInLobby;
}

std::vector<std::string> OnlineDevice::Comparable(const std::vector<std::string>& record) {
    std::vector<std::string> lines;
    for (const std::string& text : record) {
        // The ordered type keeps the keys in the order they were written, so equal lines dump to
        // equal text. A line that is not valid JSON throws.
        nlohmann::ordered_json line = nlohmann::ordered_json::parse(text);
        line.erase("m"); // how many matches this device has played
        // What only this device saw: its own timer running out, another device's digest.
        if (line["e"] == "timeout" || line["e"] == "desync") continue;
        // Names are blanked and not erased, so seat positions stay aligned: bots [false,true] with
        // names ["a","b"] becomes names ["a",""].
        if (line["e"] == "start") {
            line.erase("local");
            line.erase("slots");
            for (size_t seat = 0; seat < line["bots"].size(); ++seat)
                if (line["bots"][seat].get<bool>()) line["names"][seat] = "";
        }
        lines.push_back(line.dump());
    }
    return lines;
}

} // namespace dc
