/*
 * Plays offline matches in the full game world, on a virtual clock and with a back-end hosted in
 * the same process. The constructor does the slow part once: it starts the host, builds the world
 * and logs a guest in. Each PlayMatch then sets up the shared GameManager, loads the match scene
 * and advances the world until the match finishes, stalls or passes its time limit. Records come
 * from the shared MatchRecorder, whose sink is wrapped here to replace the guest's id.
 */
#include "tools/sim/Simulator.h"

#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "app/dev/GuestLogin.h"
#include "app/scenes/GameScene.h"
#include "app/scenes/SceneArt.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "match/GameManager.h"
#include "match/StaticGameVariablesController.h"
#include "matchscreen/GameGUIController.h"
#include "matchscreen/OfflineMatch.h"
#include "platform/backend/BackendClient.h"
#include "server/host/ServerHost.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace dc {

namespace {

std::filesystem::path MakeTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dicecourt-sim-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so `pattern` is the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    return pattern;
}

// Removes the temporary folder last, after everything that writes into it has stopped.
struct TemporaryFolder {
    std::filesystem::path path = MakeTemporaryFolder();
    ~TemporaryFolder() {
        // The overload with an error code does not throw on a failed removal, which would end the
        // program from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// The host writes under "server" and the world under "client", so the two share the temporary
// folder without mixing files.
server::ServerHostOptions BackendOnly(const std::filesystem::path& folder) {
    server::ServerHostOptions options;
    options.dataDir = folder / "server";
    options.only = {"backend"};
    return options;
}

WorldOptions SimWorld(const std::filesystem::path& folder, std::uint64_t seed) {
    WorldOptions options;
    options.dataFolder = folder / "client";
    options.clock = ClockKind::Virtual;
    options.seed = seed;
    options.logToConsole = false;
    options.logCaptureLines = 0;
    return options;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    // The search goes on after the inserted text, so a replacement containing `from` is not
    // replaced again: "a" to "aa" turns "ba" into "baa" and stops. An empty `from` would match
    // without end, hence the check above.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

// Members are destroyed in reverse order, so their order here matters: the scope goes before its
// world, the world before the art and the host, and the folder last.
struct Simulator::Parts {
    TemporaryFolder folder;
    server::ServerHost host{BackendOnly(folder.path)};
    BlankArt art;
    std::unique_ptr<World> world;
    std::optional<World::Scope> scope;
    StaticGameVariablesController* tables = nullptr;
    std::string localId;
    int errors = 0;
    std::string firstError;
};

Simulator::Simulator(SimOptions options) : options_(options), parts_(std::make_unique<Parts>()) {
    Parts& parts = *parts_;
    parts.host.Start();
    parts.world = std::make_unique<World>(SimWorld(parts.folder.path, options_.seed));
    World& world = *parts.world;
    parts.scope.emplace(world);
    RegisterGameScene(world, parts.art);

    GameObject& managerObject = GameObject::Create("PlayFabManager");
    // Each match loads a scene, while this object is created only once and has to outlast them
    // all.
    managerObject.DontDestroyOnLoad();
    GameManager& game = GameManager::Instance();
    game.playfabManager = &managerObject.AddComponent<PlayFabManager>();
    parts.tables = &EnsureImageTables(parts.art);

    BackendClient::Current().Configure("http://127.0.0.1:" + std::to_string(parts.host.port("backend")),
                                       StaticStrings::PlayFabTitleID);
    // Empty until the answer comes, then whether the login worked; the check after the loop treats
    // no answer and a refusal alike.
    std::optional<bool> loggedIn;
    LoginGuest(world, [&loggedIn](bool ok) { loggedIn = ok; });
    // The back-end answers over loopback in real time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The deadline uses the real clock because the world's own time is virtual. Ticking lets the
    // world take in the answer, and the short sleep leaves the back-end time to give it.
    while (!loggedIn && std::chrono::steady_clock::now() < deadline) {
        world.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!loggedIn || !*loggedIn) throw std::runtime_error("guest login failed");
    parts.localId = game.playfabManager->PlayFabId;
    MatchRecorder::Instance().SetSink(nullptr);
    // Added after the login, so errors logged before this point are not counted. Only the first
    // error's text is kept.
    world.log().AddSink(
        [&parts](const LogLine& line) {
            if (parts.errors++ == 0) parts.firstError = line.text;
        },
        LogLevel::Error);
}

// Defined here because the unique_ptr needs the complete Parts type to destroy it.
Simulator::~Simulator() = default;

World& Simulator::world() {
    return *parts_->world;
}

double Simulator::virtualSeconds() const {
    return parts_->world->scaledNow();
}

int Simulator::errorCount() const {
    return parts_->errors;
}

const std::string& Simulator::firstError() const {
    return parts_->firstError;
}

void Simulator::SetRecordSink(MatchRecorder::Sink sink) {
    if (!sink) {
        MatchRecorder::Instance().SetSink(nullptr);
        return;
    }
    MatchRecorder::Instance().SetSink([sink = std::move(sink), id = parts_->localId](std::string_view line) {
        std::string text(line);
        // The quotes make only a whole JSON string match, not an id inside a longer one. The local
        // seat is then called "local", as in the rules-only records.
        ReplaceAll(text, "\"" + id + "\"", "\"local\"");
        sink(text);
    });
}

MatchOutcome Simulator::PlayMatch() {
    World& world = *parts_->world;
    GameManager& game = GameManager::Instance();
    game.mode = options_.mode;
    game.type = options_.type;
    game.payoutCoins = options_.stake;
    game.requiredPlayers = options_.type == MyGameType::FourPlayer ? 4 : 2;
    PrepareOfflineMatch(world, DefaultComputerNames(), parts_->tables->avatars);
    world.tick(); // the scene loads at the end of this frame
    // Created after the tick that loads the scene, so that it joins the new scene and not the one
    // being replaced.
    GameObject::Create("PolicyPlayer").AddComponent<PolicyPlayer>(options_.policy);

    MatchRecorder& recorder = MatchRecorder::Instance();
    // Until the new match has its own number, the recorder's turn count may still be that of the
    // previous match. The stall check below waits for the number to change, or a stalled match
    // could stall the next one at once.
    const int previousMatch = recorder.matchNumber();
    const double start = world.scaledNow();
    BackendClient& backend = BackendClient::Current();
    GameGUIController* screen = GameGUIController::Instance(); // created with the scene
    if (!screen) throw std::runtime_error("the match scene has no match screen");
    while (true) {
        // Checked first, so a finished match counts as ended even if the stall or time limit is
        // reached in the same step.
        if (screen->FinishWindowActive) return MatchOutcome::Ended;
        if (recorder.matchNumber() != previousMatch && recorder.turnsSinceLastMove() >= options_.stallTurns) {
            recorder.Stalled();
            return MatchOutcome::Stalled;
        }
        // Measured from this match's start, as the world's clock runs on from one match to the
        // next.
        if (world.scaledNow() - start > options_.matchTimeLimit) return MatchOutcome::Hung;
        // Virtual time stands still while a back-end call is in flight; wait on its socket
        // instead of spinning through frames until the answer is in.
        if (backend.pending() > 0) backend.WaitForAnswers(5);
        world.advanceToNextEvent();
    }
}

} // namespace dc
