/*
 * Plays one offline match from an empty process to an exit code. It starts a local back-end,
 * builds a world on it, logs the guest in, writes the match settings into GameManager and lets
 * PrepareOfflineMatch use them. From there one of three drivers runs the frames: a script, the
 * window, or a loop that steps the virtual clock while a PolicyPlayer takes the local seat. The
 * host is declared before the world, so it is destroyed after it.
 */
#include "app/dev/OfflineEntry.h"

#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "app/dev/GuestLogin.h"
#include "app/scenes/GameScene.h"
#include "app/scenes/SceneArt.h"
#include "engine/core/GameObject.h"
#include "engine/core/RunLogs.h"
#include "engine/core/World.h"
#include "engine/testing/ScriptRunner.h"
#include "match/GameManager.h"
#include "match/PlayerObject.h"
#include "match/PolicyPlayer.h"
#include "match/StaticGameVariablesController.h"
#include "matchscreen/GameGUIController.h"
#include "matchscreen/OfflineMatch.h"
#include "platform/backend/BackendClient.h"
#include "server/common/Log.h"
#include "server/host/ServerHost.h"

#include <chrono>
#include <ostream>

namespace dc {

namespace {

// Places are counted from 1 in the order of playersFinished, so that list has to be in finishing
// order already. A two-seat match gives lines starting with "1. " and "2. ", then the prizes.
void PrintFinish(const GameGUIController& screen, std::ostream& out) {
    int place = 1;
    for (const auto& seat : screen.playersFinished)
        out << place++ << ". " << seat->name << " (" << seat->id << ")\n";
    out << "prizes: " << screen.firstPlacePrize << " " << screen.secondPlacePrize << "\n";
}

} // namespace

int RunOfflineEntry(const OfflineEntryOptions& options, SceneArt& art, std::ostream& out) {
    server::SetLogLevel(options.verbose ? "info" : "warn");
    server::ServerHostOptions serverOptions;
    serverOptions.dataDir = options.dataFolder / "server";
    serverOptions.only = {"backend"};
    server::ServerHost host(serverOptions);
    host.Start();

    WorldOptions worldOptions;
    worldOptions.dataFolder = options.dataFolder / "client";
    // A person needs real time; without a window the virtual clock lets the loop below step from
    // event to event instead of waiting.
    worldOptions.clock = options.window ? ClockKind::Real : ClockKind::Virtual;
    worldOptions.seed = options.seed;
    worldOptions.logToConsole = false;
    worldOptions.logFile = RotateRunLogs(options.dataFolder / "logs", "client");
    World world(worldOptions);
    World::Scope scope(world);
    ShowOnConsole(world.log(), options.verbose);
    std::shared_ptr<void> window; // closed before the world goes
    if (options.window && !(window = options.window->open(world, out))) return 1;
    RegisterGameScene(world, art);

    GameObject& managerObject = GameObject::Create("PlayFabManager");
    managerObject.DontDestroyOnLoad();
    GameManager& gm = GameManager::Instance();
    gm.playfabManager = &managerObject.AddComponent<PlayFabManager>();
    StaticGameVariablesController& tables = EnsureImageTables(art);

    BackendClient::Current().Configure("http://127.0.0.1:" + std::to_string(host.port("backend")),
                                       StaticStrings::PlayFabTitleID);
    std::optional<bool> loggedIn;
    LoginGuest(world, [&loggedIn](bool ok) { loggedIn = ok; });
    // A refused login also ends this wait, because the optional then holds false; the second test
    // sorts that out from success.
    if (!RunUntil(
            world, [&] { return loggedIn.has_value(); }, std::chrono::seconds(30)) ||
        !*loggedIn) {
        out << "guest login failed\n";
        return 1;
    }
    // Exactly the stake is enough: 500 coins pass for a stake of 500, 499 do not. Without a player
    // record the check is skipped.
    if (gm.myPlayerData && gm.myPlayerData->GetCoins() < options.stake) {
        out << "not enough coins for a stake of " << options.stake << "\n";
        return 1;
    }

    // These fields are set before PrepareOfflineMatch, which takes no mode, seat count or stake as
    // arguments.
    gm.mode = options.mode;
    gm.type = options.seats == 4 ? MyGameType::FourPlayer : MyGameType::TwoPlayer;
    gm.payoutCoins = options.stake;
    gm.requiredPlayers = options.seats;
    PrepareOfflineMatch(world, DefaultComputerNames(), tables.avatars);

    // The script drives the world from here, so neither the tick nor the automatic player below
    // applies to it.
    if (options.script) return RunScriptFile(world, *options.script, out);

    world.tick(); // loads the scene
    if (options.window) return options.window->play(world);
    // Added after the tick, so that it joins the match scene just loaded and not the one before
    // it.
    GameObject::Create("PolicyPlayer").AddComponent<PolicyPlayer>(PolicyPlayer::Policy::Best);
    // Looks the screen up on each call, and a missing screen counts as not finished.
    const auto finished = [] {
        GameGUIController* screen = GameGUIController::Instance();
        return screen && screen->FinishWindowActive;
    };
    // The limit is tested between events only. With the default of 14400 virtual seconds, an event
    // that goes past it is still completed, and a finish it brings counts as success in the test
    // below.
    while (!finished() && world.time().time < options.timeLimit)
        world.advanceToNextEvent();
    GameGUIController* screen = GameGUIController::Instance();
    if (!finished() || !screen) {
        out << "the match did not finish within " << options.timeLimit << " virtual seconds\n";
        return 1;
    }
    PrintFinish(*screen, out);
    return 0;
}

} // namespace dc
