#include "harness/LockstepMatch.h"

#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "app/dev/GuestLogin.h"
#include "app/scenes/GameScene.h"
#include "app/scenes/SceneArt.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "match/EnumPhoton.h"
#include "match/GameManager.h"
#include "match/MatchRecorder.h"
#include "match/PlayerObject.h"
#include "match/PolicyPlayer.h"
#include "matchscreen/GameFinishWindowController.h"
#include "matchscreen/GameGUIController.h"
#include "matchscreen/OfflineMatch.h"
#include "online/MatchmakingManager.h"
#include "online/RelayConnection.h"
#include "online/RelayMatchRoom.h"
#include "platform/backend/BackendClient.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

namespace dc {

namespace {

using SteadyClock = std::chrono::steady_clock;

double MillisecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

} // namespace

struct LockstepMatch::Device {
    std::unique_ptr<World> world;
    std::string id;
    RelayConnection* connection = nullptr;
    std::vector<std::string> record;
    std::vector<SteadyClock::time_point> raisedAt;
    std::map<int, size_t> arrivalsBySender; // sender actor → events of it that arrived here
};

struct LockstepMatch::Parts {
    BlankArt art;
    std::vector<Device> devices;
    std::map<int, int> deviceOfActor;
    std::string error;
    std::vector<double> latenciesMs;
};

LockstepMatch::LockstepMatch(LockstepOptions options, OnlineEndpoints services)
    : options_(options), services_(std::move(services)), parts_(std::make_unique<Parts>()) {
    parts_->devices.resize(static_cast<size_t>(options_.humans));
}

LockstepMatch::~LockstepMatch() {
    // Each world goes with its own scope, so that its components find their world.
    for (Device& device : parts_->devices)
        if (device.world) {
            World::Scope scope(*device.world);
            device.world.reset();
        }
}

int LockstepMatch::devices() const {
    return static_cast<int>(parts_->devices.size());
}

World& LockstepMatch::world(int device) {
    return *parts_->devices[device].world;
}

int LockstepMatch::deviceOfSeat(int seat) {
    World::Scope scope(world(0));
    const auto& seats = GameManager::Instance().playerObjects;
    if (seat < 0 || seat >= static_cast<int>(seats.size())) return -1;
    for (int d = 0; d < devices(); ++d)
        if (parts_->devices[d].id == seats[seat]->id) return d;
    return -1;
}

RelayMatchRoom& LockstepMatch::room(int device) {
    return *parts_->devices[device].connection->room;
}

const std::string& LockstepMatch::error() const {
    return parts_->error;
}

const std::vector<double>& LockstepMatch::eventLatenciesMs() const {
    return parts_->latenciesMs;
}

bool LockstepMatch::Fail(std::string message) {
    if (parts_->error.empty()) parts_->error = std::move(message);
    return false;
}

void LockstepMatch::SetUpDevice(int d) {
    Device& device = parts_->devices[d];
    WorldOptions worldOptions;
    worldOptions.clock = options_.virtualClock ? ClockKind::Virtual : ClockKind::Scaled;
    worldOptions.virtualStep = options_.frame;
    worldOptions.clockSpeed = options_.timeScale;
    worldOptions.seed = options_.seed * 16 + static_cast<std::uint64_t>(d);
    worldOptions.name = "D" + std::to_string(d);
    worldOptions.logToConsole = false;
    worldOptions.logCaptureLines = 2000;
    device.world = std::make_unique<World>(worldOptions);
    World& world = *device.world;
    World::Scope scope(world);
    RegisterGameScene(world, parts_->art);
    EnsureImageTables(parts_->art);

    GameObject& managerObject = GameObject::Create("PlayFabManager");
    managerObject.DontDestroyOnLoad();
    GameManager& game = GameManager::Instance();
    game.playfabManager = &managerObject.AddComponent<PlayFabManager>();
    game.resetAllData();
    game.mode = options_.mode;
    game.type = options_.seats == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
    game.payoutCoins = options_.stake;
    game.requiredPlayers = options_.seats;
    BackendClient::Current().Configure(services_.backendUrl, StaticStrings::PlayFabTitleID);

    if (options_.automaticPlayers) {
        GameObject& player = GameObject::Create("PolicyPlayer");
        player.DontDestroyOnLoad();
        player.AddComponent<PolicyPlayer>();
    }

    MatchRecorder::Instance().SetSink([&device](std::string_view line) { device.record.emplace_back(line); });

    device.connection = &RelayConnection::Instance();
    device.connection->room->onRaised = [&device](std::uint8_t) {
        device.raisedAt.push_back(SteadyClock::now());
    };
    device.connection->room->onReceived = [this, &device](std::uint8_t, int sender) {
        const auto source = parts_->deviceOfActor.find(sender);
        if (source == parts_->deviceOfActor.end()) return;
        const Device& from = parts_->devices[source->second];
        const size_t index = device.arrivalsBySender[sender]++;
        if (index < from.raisedAt.size())
            parts_->latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(SteadyClock::now() - from.raisedAt[index]).count());
    };
}

bool LockstepMatch::Pump(const std::string& what, const std::function<bool()>& done) {
    const auto start = SteadyClock::now();
    while (!done()) {
        if (MillisecondsSince(start) > options_.networkTimeout * 1000) return Fail("timed out: " + what);
        for (Device& device : parts_->devices) {
            World::Scope scope(*device.world);
            device.world->tick();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

bool LockstepMatch::Start() {
    if (options_.humans < 1 || options_.humans > options_.seats ||
        (options_.seats != 2 && options_.seats != 4))
        return Fail("a match has 2 or 4 seats and 1 to that many devices");
    for (int d = 0; d < devices(); ++d)
        SetUpDevice(d);
    if (!LogIn() || !MeetInOneRoom()) return false;
    for (int d = 0; d < devices(); ++d)
        parts_->deviceOfActor[parts_->devices[d].connection->client.LocalPlayer().actorNumber] = d;
    // The bot wait, the computer seats and the start take clock time: rounds, as in the match.
    return Run(60, [this] {
        for (const Device& device : parts_->devices)
            if (!device.world->singleton<GameManager>().gameSceneStarted) return false;
        return true;
    });
}

// Each device logs in as a new guest, takes a relay token from the back-end and connects.
bool LockstepMatch::LogIn() {
    int loggedIn = 0;
    for (Device& device : parts_->devices) {
        World::Scope scope(*device.world);
        LoginGuest(*device.world, [this, &device, &loggedIn](bool ok) {
            if (!ok) return (void)Fail("guest login failed");
            device.id = GameManager::Instance().playfabManager->PlayFabId;
            BackendClient::Current().GetPhotonAuthenticationToken(
                services_.relayAppId,
                [this, &device, &loggedIn](const std::string& token) {
                    RelaySettings settings;
                    settings.server = services_.relayHost;
                    settings.port = static_cast<uint16_t>(services_.relayPort);
                    settings.appId = services_.relayAppId;
                    if (!device.connection->Connect(settings, device.id, token))
                        Fail("cannot connect " + device.id);
                    ++loggedIn;
                },
                [this](const BackendError& error) { Fail("no relay token: " + error.errorMessage); });
        });
    }
    return Pump("logging in",
                [this, &loggedIn] {
                    if (!parts_->error.empty()) return true;
                    if (loggedIn < devices()) return false;
                    for (const Device& device : parts_->devices)
                        if (!device.world->singleton<GameManager>().playfabManager->isInLobby) return false;
                    return true;
                }) &&
           parts_->error.empty();
}

// The first device creates a random room of the match key, the others join it by its name.
bool LockstepMatch::MeetInOneRoom() {
    Device& creator = parts_->devices.front();
    {
        World::Scope scope(*creator.world);
        MatchmakingManager& matchmaking = MatchmakingManager::Instance();
        matchmaking.TryToCreateGameAfterFailedToJoinRandom(matchmaking.RandomRoomOptions());
    }
    if (!Pump("creating the room", [&creator] { return creator.connection->client.InRoom(); })) return false;
    const std::string roomName = creator.connection->client.CurrentRoom()->name;
    for (size_t d = 1; d < parts_->devices.size(); ++d) {
        World::Scope scope(*parts_->devices[d].world);
        MatchmakingManager::Instance().roomname = roomName;
        MatchmakingManager::Instance().join();
    }
    const int humans = options_.humans;
    return Pump("joining the room", [this, humans] {
        for (const Device& device : parts_->devices) {
            const RelayRoom* room = device.connection->client.CurrentRoom();
            if (!room || room->playerCount() != humans) return false;
        }
        return true;
    });
}

void LockstepMatch::Round() {
    const size_t limit = static_cast<size_t>(std::max(options_.maxEventsPerSecond, 0));
    for (const Device& device : parts_->devices)
        if (limit > 0 && device.raisedAt.size() >= limit)
            std::this_thread::sleep_until(device.raisedAt[device.raisedAt.size() - limit] +
                                          std::chrono::seconds(1));
    for (Device& device : parts_->devices) {
        World::Scope scope(*device.world);
        device.world->tick();
    }
}

// Waits until every event raised so far has arrived at every other device.
bool LockstepMatch::Drain() {
    const auto start = SteadyClock::now();
    while (true) {
        std::uint64_t raised = 0, received = 0;
        for (const Device& device : parts_->devices) {
            raised += device.connection->room->raised();
            received += device.connection->room->received();
        }
        if (received >= raised * static_cast<std::uint64_t>(devices() - 1)) return true;
        if (MillisecondsSince(start) > options_.networkTimeout * 1000) {
            std::string counts;
            for (const Device& device : parts_->devices)
                counts += " " + std::to_string(device.connection->room->raised()) + "/" +
                          std::to_string(device.connection->room->received());
            for (const Device& device : parts_->devices)
                for (const LogLine& line : device.world->log().capture())
                    if (line.level != LogLevel::Info) counts += " | " + line.text;
            return Fail("an event did not arrive (raised/received by device:" + counts + ")");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        for (Device& device : parts_->devices) {
            World::Scope scope(*device.world);
            device.connection->client.Service();
        }
    }
}

bool LockstepMatch::AllFinished() {
    for (Device& device : parts_->devices) {
        World::Scope scope(*device.world);
        GameGUIController* screen = GameGUIController::Instance();
        if (!screen || !screen->FinishWindowActive) return false;
    }
    return true;
}

bool LockstepMatch::Run(double seconds, const std::function<bool()>& done) {
    if (!parts_->error.empty()) return false;
    World& first = *parts_->devices.front().world;
    const double start = first.scaledNow();
    while (!(done && done())) {
        if (first.scaledNow() - start > seconds) {
            if (!done) return true;
            std::string tail;
            for (const Device& device : parts_->devices) {
                const auto lines = device.world->log().capture();
                tail += "\n--- " + device.id + "\n";
                for (size_t i = lines.size() > 25 ? lines.size() - 25 : 0; i < lines.size(); ++i)
                    tail += lines[i].text + "\n";
            }
            return Fail("timed out after " + std::to_string(seconds) + " clock seconds" + tail);
        }
        Round();
        if (options_.virtualClock) {
            if (!Drain()) return false;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

bool LockstepMatch::RunUntilReady() {
    return Run(60, [this] {
        for (Device& device : parts_->devices) {
            World::Scope scope(*device.world);
            GameGUIController* screen = GameGUIController::Instance();
            if (!screen || !screen->AllPlayersReady) return false;
        }
        return true;
    });
}

bool LockstepMatch::PlayToEnd() {
    return Run(options_.matchTimeLimit, [this] { return AllFinished(); });
}

std::vector<std::string> LockstepMatch::Record(int d) const {
    std::vector<std::string> lines;
    for (const std::string& text : parts_->devices[d].record) {
        nlohmann::ordered_json line = nlohmann::ordered_json::parse(text);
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

std::string LockstepMatch::FinishWindow(int d) {
    World::Scope scope(*parts_->devices[d].world);
    GameGUIController* screen = GameGUIController::Instance();
    auto* window = screen && screen->GameFinishWindow
                       ? screen->GameFinishWindow->GetComponent<GameFinishWindowController>()
                       : nullptr;
    if (!window || !window->Window || !window->Window->activeSelf()) return "no finish window";
    std::string shown;
    for (int row = 0; row < GameFinishWindowController::kRows; ++row) {
        if (!window->AvatarsMain[row] || !window->AvatarsMain[row]->activeSelf()) continue;
        // Computer seats' names are local: the row is named by the seat behind it.
        std::string seatId = "?";
        for (const auto& seat : screen->playerObjects)
            if (window->Names[row] && seat->name == window->Names[row]->text) seatId = seat->id;
        shown += seatId + " ";
    }
    for (int prize = 0; prize < 2; ++prize)
        if (window->PrizeMainObjects[prize] && window->PrizeMainObjects[prize]->activeInHierarchy() &&
            window->prizeText[prize])
            shown += "prize" + std::to_string(prize + 1) + "=" + window->prizeText[prize]->text + " ";
    return shown;
}

bool LockstepMatch::Desynced() {
    const std::vector<std::string> reference = Record(0);
    const bool finished = AllFinished();
    for (int d = 1; d < devices(); ++d) {
        const std::vector<std::string> record = Record(d);
        const size_t common = std::min(record.size(), reference.size());
        if (!std::equal(record.begin(), record.begin() + common, reference.begin())) return true;
        if (finished && (record.size() != reference.size() || FinishWindow(d) != FinishWindow(0)))
            return true;
    }
    return false;
}

} // namespace dc
