/*
 * Plays one online match among several simulated devices in a single process, each with its own
 * World, relay connection and event record, and checks that they stay in step. Start builds the
 * devices, brings them into one room and launches the match; Run then ticks them in rounds until a
 * condition holds or time runs out. Singletons belong to a World, so work on a device happens
 * inside a World::Scope for it. With a virtual clock, events are delivered everywhere between
 * rounds. Record, FinishWindow and Desynced then compare what the devices saw.
 */
#include "online/LockstepMatch.h"

#include "account/PlayFabManager.h"
#include "app/scenes/GameScene.h"
#include "app/scenes/SceneArt.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "match/BotMoves.h"
#include "match/EnumPhoton.h"
#include "match/GameManager.h"
#include "match/MatchRecorder.h"
#include "match/PlayerObject.h"
#include "match/PolicyPlayer.h"
#include "match/StaticGameVariablesController.h"
#include "matchscreen/GameFinishWindowController.h"
#include "matchscreen/GameGUIController.h"
#include "matchscreen/OfflineMatch.h"
#include "online/RelayConnection.h"
#include "online/RelayMatchRoom.h"
#include "server/common/RelayToken.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

namespace dc {

namespace {

using SteadyClock = std::chrono::steady_clock;

double MillisecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// Process-wide, so that matches started at once on one relay never share a room or a player.
std::string UniqueTag() {
    // The random start makes it unlikely that two processes on one relay use the same tags; the
    // modulus keeps a tag to nine digits at most.
    static std::atomic<std::uint64_t> next{std::random_device{}()};
    return std::to_string(next++ % 1000000000);
}

} // namespace

// One simulated player's machine. The connection belongs to the device's World and is valid only
// as long as that World is.
struct LockstepMatch::Device {
    std::unique_ptr<World> world;
    std::string id;
    RelayConnection* connection = nullptr;
    std::vector<std::string> record;
    // In the order of raising, so an event's index is its number among this device's events; both
    // the latency figures and the rate limit rely on that.
    std::vector<SteadyClock::time_point> raisedAt;
    std::map<int, size_t> arrivalsBySender; // sender actor → events of it that arrived here
};

struct LockstepMatch::Parts {
    BlankArt art;
    std::vector<Device> devices;
    std::map<int, int> deviceOfActor;
    std::string roomName;
    std::string error;
    std::vector<double> latenciesMs;
};

LockstepMatch::LockstepMatch(LockstepOptions options, RelayEndpoint relay)
    : options_(options), relay_(std::move(relay)), parts_(std::make_unique<Parts>()) {
    const std::string tag = UniqueTag();
    parts_->roomName = "lockstep-" + tag;
    // Sized once and for all: the callbacks set in SetUpDevice hold references to these elements,
    // which a later resize would leave dangling.
    parts_->devices.resize(static_cast<size_t>(options_.humans));
    for (int d = 0; d < options_.humans; ++d)
        parts_->devices[d].id = "LS" + tag + "D" + std::to_string(d);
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
    // Valid only after Start has set the device up; until then the pointer is null.
    return *parts_->devices[device].world;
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
    // The first failure is kept, since later ones tend to follow from it. The false result lets
    // callers fail and return in one statement.
    if (parts_->error.empty()) parts_->error = std::move(message);
    return false;
}

// Builds the device's World with its game scene, manager and match settings, then hooks the
// recorder and the relay room to this device's lists. It does not connect yet.
void LockstepMatch::SetUpDevice(int d) {
    Device& device = parts_->devices[d];
    WorldOptions worldOptions;
    worldOptions.clock = options_.virtualClock ? ClockKind::Virtual : ClockKind::Scaled;
    worldOptions.virtualStep = options_.frame;
    worldOptions.clockSpeed = options_.timeScale;
    // Gives the devices of one match different seeds, and with at most 4 devices matches with
    // neighbouring seeds share none: seed 3 gives 48 to 51, seed 4 starts at 64.
    worldOptions.seed = options_.seed * 16 + static_cast<std::uint64_t>(d);
    worldOptions.name = device.id;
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
    game.playfabManager->PlayFabId = device.id;
    game.resetAllData();
    // The settings follow resetAllData so that the reset cannot undo them.
    game.mode = options_.mode;
    game.type = options_.seats == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
    game.payoutCoins = options_.stake;
    game.requiredPlayers = options_.seats;
    game.nameMy = "Player " + std::to_string(d);
    game.avatarMy = EnsureImageTables(parts_->art).avatars.front();

    if (options_.automaticPlayers) {
        GameObject& player = GameObject::Create("PolicyPlayer");
        player.DontDestroyOnLoad();
        player.AddComponent<PolicyPlayer>();
    }

    // The line arrives as a view, so it is copied into the record.
    MatchRecorder::Instance().SetSink([&device](std::string_view line) { device.record.emplace_back(line); });

    device.connection = &RelayConnection::Instance();
    device.connection->room->onRaised = [&device](std::uint8_t) {
        device.raisedAt.push_back(SteadyClock::now());
    };
    // Measures latency by pairing the n-th arrival from a sender with the n-th event that sender
    // raised. The third arrival from one actor has index 2 and is timed against raisedAt[2], so
    // the events of a sender must arrive in order and without gaps.
    device.connection->room->onReceived = [this, &device](std::uint8_t, int sender) {
        const auto source = parts_->deviceOfActor.find(sender);
        // Actors are mapped once all devices are in the room; an event from an unmapped actor is
        // not measured.
        if (source == parts_->deviceOfActor.end()) return;
        const Device& from = parts_->devices[source->second];
        const size_t index = device.arrivalsBySender[sender]++;
        if (index < from.raisedAt.size())
            parts_->latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(SteadyClock::now() - from.raisedAt[index]).count());
    };
}

// Ticks all devices until the condition holds. They share this thread, so waiting for one without
// ticking the others would stop the very progress it waits for. The limit is in real seconds,
// whatever clock the worlds use.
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

// Goes step by step: set up, connect, create the room, join it, fill the slots, start. Each
// network step is awaited on the devices concerned before the next begins, and the first failure
// ends the start.
bool LockstepMatch::Start() {
    if (options_.humans < 1 || options_.humans > options_.seats ||
        (options_.seats != 2 && options_.seats != 4))
        return Fail("a match has 2 or 4 seats and 1 to that many devices");
    for (int d = 0; d < devices(); ++d)
        SetUpDevice(d);

    // In Unix seconds: each token is good for an hour from now.
    const std::int64_t expires = std::time(nullptr) + 3600;
    for (Device& device : parts_->devices) {
        World::Scope scope(*device.world);
        RelaySettings settings;
        settings.server = relay_.host;
        settings.port = static_cast<uint16_t>(relay_.port);
        settings.appId = relay_.appId;
        const std::string token = server::IssueRelayToken(relay_.tokenKey, relay_.appId, device.id, expires);
        if (!device.connection->Connect(settings, device.id, token))
            return Fail("cannot connect " + device.id);
    }
    // Turns a test of one device into a test that all devices must pass, in the form Pump takes.
    auto all = [this](auto condition) {
        return [this, condition] {
            for (const Device& device : parts_->devices)
                if (!condition(device)) return false;
            return true;
        };
    };
    if (!Pump("connecting", all([](const Device& d) { return d.connection->client.IsConnectedAndReady(); })))
        return false;

    Device& creator = parts_->devices.front();
    {
        World::Scope scope(*creator.world);
        GameManager& game = GameManager::Instance();
        RelayRoomOptions room;
        room.maxPlayers = options_.seats;
        room.customRoomProperties["m"] =
            std::string(ToString(game.mode)) + ToString(game.type) + std::to_string(game.payoutCoins);
        // The bot moves and this number are drawn once, by the creator, and put in the room; drawn
        // on each device they would differ, as the seeds do.
        room.customRoomProperties["bt"] = generateBotMoves(creator.world->random(), game.playerTime);
        room.customRoomProperties["fp"] = creator.world->random().Range(0, options_.seats);
        room.customRoomPropertiesForLobby = {"m", "v"};
        if (!creator.connection->client.CreateRoom(parts_->roomName, room))
            return Fail("cannot create the room");
    }
    if (!Pump("creating the room", [&creator] { return creator.connection->client.InRoom(); })) return false;
    for (size_t d = 1; d < parts_->devices.size(); ++d) {
        World::Scope scope(*parts_->devices[d].world);
        if (!parts_->devices[d].connection->client.JoinRoom(parts_->roomName))
            return Fail("cannot join the room");
    }
    const int humans = options_.humans;
    // Waits for the human players only, as computer seats never join: with 4 seats and 2 humans
    // the count to reach is 2. Each device must see it, because each learns of the others
    // separately.
    if (!Pump("joining the room", all([humans](const Device& d) {
                  const RelayRoom* room = d.connection->client.CurrentRoom();
                  return room && room->playerCount() == humans;
              })))
        return false;
    // Actor numbers are known once the devices are in the room. FillOpponentSlots needs this map
    // for the names and onReceived for the latencies.
    for (int d = 0; d < devices(); ++d)
        parts_->deviceOfActor[parts_->devices[d].connection->client.LocalPlayer().actorNumber] = d;
    for (int d = 0; d < devices(); ++d)
        FillOpponentSlots(d);

    World::Scope scope(*creator.world);
    GameManager::Instance().playfabManager->LoadGameScene();
    // Sent last, when the opponent slots are filled on all devices. The other devices handle it in
    // later ticks.
    creator.connection->room->RaiseEmptyEvent(static_cast<std::uint8_t>(EnumPhoton::StartGame));
    return true;
}

// What matchmaking leaves in the opponent slots: the other players in the order they are in the
// room, then computer seats "_BOT<slot>" in the free slots, with names and pictures drawn locally.
void LockstepMatch::FillOpponentSlots(int d) {
    Device& device = parts_->devices[d];
    World::Scope scope(*device.world);
    GameManager& game = GameManager::Instance();
    int slot = 0;
    // With 4 seats and 2 humans, device 0 puts Player 1 in slot 0, and the loop below goes on with
    // _BOT1 and _BOT2. Its own entry is known by the nickname, which equals the device id.
    for (const RelayPlayer& player : device.connection->client.CurrentRoom()->players) {
        if (player.nickName == device.id) continue;
        game.opponentsIDs[slot] = player.nickName;
        game.opponentsNames[slot] = "Player " + std::to_string(parts_->deviceOfActor[player.actorNumber]);
        game.opponentsAvatars[slot] = EnsureImageTables(parts_->art).avatars.front();
        ++slot;
    }
    // One name is drawn per opponent slot, not per computer seat, so that the slot number can
    // index the list directly.
    const std::vector<std::string> names =
        DrawDistinctNames(*device.world, DefaultComputerNames(), options_.seats - 1);
    const auto& avatars = EnsureImageTables(parts_->art).avatars;
    for (; slot < options_.seats - 1; ++slot) {
        game.opponentsIDs[slot] = "_BOT" + std::to_string(slot);
        game.opponentsNames[slot] = names[slot];
        game.opponentsAvatars[slot] =
            avatars[device.world->random().Range(0, static_cast<int>(avatars.size()) - 1)];
    }
    game.currentPlayersCount = options_.seats;
}

// Advances each device by one tick, after holding back devices that have raised events too fast.
// With a limit of 10 and 25 events raised, it waits until raisedAt[15], the tenth latest, is a
// second old. A limit of 0 or less turns this off.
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
        // Each event goes to every device but its sender: 5 events among 3 devices make 10
        // arrivals. With a single device the target is 0 and this returns at once.
        if (received >= raised * static_cast<std::uint64_t>(devices() - 1)) return true;
        if (MillisecondsSince(start) > options_.networkTimeout * 1000) {
            std::string counts;
            for (const Device& device : parts_->devices)
                counts += " " + std::to_string(device.connection->room->raised()) + "/" +
                          std::to_string(device.connection->room->received());
            // Adds the captured warnings and errors of all devices, which may tell why the event
            // is missing.
            for (const Device& device : parts_->devices)
                for (const LogLine& line : device.world->log().capture())
                    if (line.level != LogLevel::Info) counts += " | " + line.text;
            return Fail("an event did not arrive (raised/received by device:" + counts + ")");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        for (Device& device : parts_->devices) {
            World::Scope scope(*device.world);
            // Services the connection without ticking the World, so game time stands still while
            // events are on their way.
            device.connection->client.Service();
        }
    }
}

bool LockstepMatch::AllFinished() {
    for (Device& device : parts_->devices) {
        World::Scope scope(*device.world);
        GameGUIController* screen = GameGUIController::Instance();
        // A device that has no match screen yet counts as unfinished.
        if (!screen || !screen->FinishWindowActive) return false;
    }
    return true;
}

// Plays rounds until the condition holds. The time limit runs on the first device's own clock, not
// in real time. Without a condition, reaching the limit is the normal end and counts as success;
// with one, it is a failure. An error from an earlier step stops it before the first round.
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
                // Takes the last 25 lines: 60 captured lines start at 35, 10 start at 0. The test
                // comes before the subtraction because size_t cannot go below zero.
                for (size_t i = lines.size() > 25 ? lines.size() - 25 : 0; i < lines.size(); ++i)
                    tail += lines[i].text + "\n";
            }
            return Fail("timed out after " + std::to_string(seconds) + " clock seconds" + tail);
        }
        Round();
        if (options_.virtualClock) {
            // Everything raised in this round reaches the other devices before the next one, so
            // network speed does not decide in which frame an event is seen.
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

// Returns the device's record reduced to what all devices should agree on, so that two records can
// be compared line by line as text.
std::vector<std::string> LockstepMatch::Record(int d) const {
    std::vector<std::string> lines;
    for (const std::string& text : parts_->devices[d].record) {
        // The ordered type keeps the keys as they were written, so equal events also give equal
        // text.
        nlohmann::ordered_json line = nlohmann::ordered_json::parse(text);
        // What only this device saw: its own timer running out, another device's digest.
        if (line["e"] == "timeout" || line["e"] == "desync") continue;
        if (line["e"] == "start") {
            line.erase("local");
            line.erase("slots");
            // Names of computer seats are drawn on each device, so they are blanked: bots [false,
            // true] keeps the first name and empties the second.
            for (size_t seat = 0; seat < line["bots"].size(); ++seat)
                if (line["bots"][seat].get<bool>()) line["names"][seat] = "";
        }
        lines.push_back(line.dump());
    }
    return lines;
}

const std::vector<std::string>& LockstepMatch::RawRecord(int d) const {
    return parts_->devices[d].record;
}

// Describes the visible finish window in one line for comparison: seat ids in row order, then the
// prizes shown, such as "A B prize1=500 " for seats A and B. Inactive rows and prizes are left
// out, and a row whose name fits no seat shows as "?".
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

// Compares every device with device 0. During the match one device may be some events ahead, so
// only the shared beginning counts: records of 40 and 42 lines are compared over 40.
bool LockstepMatch::Desynced() {
    const std::vector<std::string> reference = Record(0);
    const bool finished = AllFinished();
    for (int d = 1; d < devices(); ++d) {
        const std::vector<std::string> record = Record(d);
        const size_t common = std::min(record.size(), reference.size());
        if (!std::equal(record.begin(), record.begin() + common, reference.begin())) return true;
        // Once all have finished, nobody has an excuse to be behind: the lengths and the finish
        // windows must match too.
        if (finished && (record.size() != reference.size() || FinishWindow(d) != FinishWindow(0)))
            return true;
    }
    return false;
}

} // namespace dc
