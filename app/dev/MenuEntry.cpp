/*
 * Brings up a complete menu session in one process and then hands it to a script or to the window.
 * Start works in a fixed order: the services first, because their ports go into the client's
 * addresses, then the world and its scope, then the manager objects, the guest login and the
 * relay. Both waits run the world's frames, since the answers arrive through callbacks.
 */
#include "app/dev/MenuEntry.h"

#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "app/dev/GuestLogin.h"
#include "app/dev/MatchAutoplay.h"
#include "app/dev/RelayLogin.h"
#include "app/scenes/GameScene.h"
#include "app/scenes/MenuScene.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/testing/ScriptRunner.h"
#include "match/GameManager.h"
#include "platform/backend/BackendClient.h"
#include "sdk/Qiri.h"
#include "server/host/ServerHost.h"

#include <chrono>
#include <ostream>

namespace dc {

MenuDevice::MenuDevice(const MenuEntryOptions& options, SceneArt& art) : options_(options), art_(art) {}

// Takes things down in the reverse of Start's order: the window and the scope were made from the
// world, and the world's clients talk to the host's services.
MenuDevice::~MenuDevice() {
    window_.reset();
    scope_.reset();
    world_.reset();
    host_.reset();
}

bool MenuDevice::Start(std::ostream& out) {
    server::ServerHostOptions serverOptions;
    serverOptions.dataDir = options_.dataFolder / "server";
    serverOptions.only = {"backend", "maker", "relay"};
    host_ = std::make_unique<server::ServerHost>(serverOptions);
    host_->Start();

    WorldOptions worldOptions;
    worldOptions.dataFolder = options_.dataFolder / "client";
    worldOptions.clock = options_.window ? ClockKind::Real : ClockKind::Virtual;
    worldOptions.seed = options_.seed;
    world_ = std::make_unique<World>(worldOptions);
    scope_ = std::make_unique<World::Scope>(*world_);
    World& world = *world_;
    // The assignment is part of the test: an empty handle ends Start, and the opener has already
    // printed why.
    if (options_.window && !(window_ = options_.window->open(world, out))) return false;
    RegisterGameScene(world, art_);
    RegisterMenuScene(world, art_);
    if (options_.autoplay && !options_.window) AutoplayEveryMatch(world);

    GameObject& managerObject = GameObject::Create("PlayFabManager");
    managerObject.DontDestroyOnLoad();
    GameManager::Instance().playfabManager = &managerObject.AddComponent<PlayFabManager>();
    EnsureImageTables(art_);

    QiriSDK::Qiri& qiri = QiriSDK::Qiri::Instance();
    qiri.apiHost = "http://127.0.0.1:" + std::to_string(host_->port("maker"));
    qiri.Init(host_->makerAppKey(), host_->makerAppSecret());
    BackendClient::Current().Configure("http://127.0.0.1:" + std::to_string(host_->port("backend")),
                                       StaticStrings::PlayFabTitleID);
    // Stays empty until the login answers, which tells a refusal apart from no answer yet. It is
    // dereferenced below only after RunUntil returned true, when it holds a value.
    std::optional<bool> loggedIn;
    LoginGuest(world, [&loggedIn](bool ok) { loggedIn = ok; });
    if (!RunUntil(
            world, [&] { return loggedIn.has_value() && qiri.isLogin; }, std::chrono::seconds(30)) ||
        !*loggedIn) {
        out << "guest login failed\n";
        return false;
    }
    std::optional<bool> connecting;
    ConnectRelay(world, "127.0.0.1", host_->port("relay"), [&connecting](bool ok) { connecting = ok; });
    PlayFabManager& manager = *GameManager::Instance().playfabManager;
    // An empty optional does not equal false, so only a reported failure ends this wait early. A
    // true merely means connecting has begun, and the wait goes on until the lobby is reached.
    if (!RunUntil(
            world, [&] { return connecting == false || manager.isInLobby; }, std::chrono::seconds(30)) ||
        !manager.isInLobby) {
        out << "the relay's lobby was not reached\n";
        return false;
    }
    // The load is carried out by the tick, so the menu is there when Start returns.
    world.scenes().LoadScene("MenuScene");
    world.tick();
    return true;
}

int RunMenuEntry(const MenuEntryOptions& options, SceneArt& art, std::ostream& out) {
    if (!options.script && !options.window) {
        out << "the menu entry needs a script or a window\n";
        return 2;
    }
    MenuDevice device(options, art);
    if (!device.Start(out)) return 1;
    // A script takes precedence: with both given, the window is open but its play function is not
    // called.
    if (!options.script) return options.window->play(device.world());
    return RunScriptFile(device.world(), *options.script, out);
}

} // namespace dc
