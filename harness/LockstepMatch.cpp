/*
 * Plays one online match on several devices inside one process, each device with its own world,
 * clock and relay connection. Start creates the devices, logs them in, brings them into one room
 * and runs until the match scene has begun. After that Run repeats Round, which ticks the worlds
 * in turn. On a virtual clock each round is followed by Drain, so events raised in one round have
 * arrived before the next, however slow the network. Leave and Drop take a device out through
 * Forget. The first error is kept, and Run refuses to continue after it.
 */
#include "harness/LockstepMatch.h"

#include "account/MyPlayerData.h"
#include "account/StaticStrings.h"
#include "app/scenes/SceneArt.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "match/PlayerObject.h"
#include "matchscreen/GameFinishWindowController.h"
#include "matchscreen/GameGUIController.h"
#include "online/MatchmakingManager.h"
#include "online/RelayConnection.h"
#include "online/RelayMatchRoom.h"
#include "platform/backend/BackendClient.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

namespace dc {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Real time, used for network limits and latencies; the length of a match is measured on a world's
// clock instead.
double MillisecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

} // namespace

// One player's device. world and connection point into what online owns, and are null until
// SetUpDevice has run.
struct LockstepMatch::Device {
    std::unique_ptr<OnlineDevice> online;
    World* world = nullptr;
    RelayConnection* connection = nullptr;
    const std::string& id() const { return online->id(); }
    // When each event was raised, in order: entry n belongs to this device's event n. Both the
    // latency measurement and the rate limit read it.
    std::vector<SteadyClock::time_point> raisedAt;
    std::map<int, size_t> arrivalsBySender; // sender actor → events of it that arrived here
    bool gone = false;                      // left the match; the others play on without it
    bool paused = false;                    // in the background: it runs no frames
};

// The state shared by all steps of the match. art stands before devices because members are
// destroyed in reverse order, so it outlives the devices created with it.
struct LockstepMatch::Parts {
    BlankArt art;
    std::vector<Device> devices;
    // Filled once all are in the room, as the relay gives out actor numbers there. Arrivals from
    // an actor not listed are left out of the latencies.
    std::map<int, int> deviceOfActor;
    std::string error;
    std::vector<double> latenciesMs;
    // Events raised and received by the devices still in the match when the last one left.
    std::uint64_t raisedBefore = 0;
    std::uint64_t receivedBefore = 0;
};

LockstepMatch::LockstepMatch(LockstepOptions options, OnlineEndpoints services)
    : options_(options), services_(std::move(services)), parts_(std::make_unique<Parts>()) {
    // Sized once and never again: the callbacks set in SetUpDevice hold references to these
    // elements, which a reallocation would leave dangling.
    parts_->devices.resize(static_cast<size_t>(options_.humans));
}

// Defaulted here rather than in the class, because destroying parts_ needs the complete Parts
// type.
LockstepMatch::~LockstepMatch() = default;

int LockstepMatch::devices() const {
    return static_cast<int>(parts_->devices.size());
}

World& LockstepMatch::world(int device) {
    return *parts_->devices[device].world;
}

// Finds the device by player id, from the seats as device 0 knows them. A seat out of range or one
// played by the computer gives -1.
int LockstepMatch::deviceOfSeat(int seat) {
    World::Scope scope(world(0));
    const auto& seats = GameManager::Instance().playerObjects;
    if (seat < 0 || seat >= static_cast<int>(seats.size())) return -1;
    for (int d = 0; d < devices(); ++d)
        if (parts_->devices[d].id() == seats[seat]->id) return d;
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

// Keeps the first message, since later failures are mostly consequences of it. It returns false so
// that callers can fail and return in one statement.
bool LockstepMatch::Fail(std::string message) {
    if (parts_->error.empty()) parts_->error = std::move(message);
    return false;
}

void LockstepMatch::SetUpDevice(int d) {
    Device& device = parts_->devices[d];
    OnlineDeviceOptions deviceOptions;
    deviceOptions.clock = options_.virtualClock ? ClockKind::Virtual : ClockKind::Scaled;
    deviceOptions.frame = options_.frame;
    deviceOptions.timeScale = options_.timeScale;
    // Each match seed gets a block of 16, so the at most four devices of one match never share a
    // seed with those of another: seed 5 gives 80 to 83, seed 6 starts at 96.
    deviceOptions.seed = options_.seed * 16 + static_cast<std::uint64_t>(d);
    deviceOptions.name = "D" + std::to_string(d);
    deviceOptions.automaticPlayer = options_.automaticPlayers;
    device.online = std::make_unique<OnlineDevice>(deviceOptions, parts_->art, services_);
    device.world = &device.online->world();
    // Must be in place before GameManager::Instance(), which would otherwise not mean this
    // device's game.
    World::Scope scope(*device.world);
    GameManager& game = GameManager::Instance();
    game.mode = options_.mode;
    game.type = options_.seats == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
    game.payoutCoins = options_.stake;
    game.requiredPlayers = options_.seats;

    device.connection = &device.online->connection();
    device.connection->room->onRaised = [&device](std::uint8_t) {
        device.raisedAt.push_back(SteadyClock::now());
    };
    // Pairs the nth counted arrival from a sender with the nth time that sender raised an event,
    // which relies on a sender's events arriving in order. The third arrival has index 2 and is
    // measured against raisedAt[2].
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

// Waits in real time for something the network brings. With advanceClocks the worlds run whole
// frames; without it only the relay and back-end clients are served, so no game timer moves
// however long the wait takes.
bool LockstepMatch::Pump(const std::string& what, const std::function<bool()>& done, bool advanceClocks) {
    const auto start = SteadyClock::now();
    while (!done()) {
        if (MillisecondsSince(start) > options_.networkTimeout * 1000) return Fail("timed out: " + what);
        for (Device& device : parts_->devices) {
            // A paused device must stay silent here too, or its client would be served as if it
            // were in the foreground.
            if (device.paused) continue;
            World::Scope scope(*device.world);
            if (advanceClocks) {
                device.world->tick();
            } else {
                device.connection->client.Service();
                BackendClient::Current().Pump();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

bool LockstepMatch::Start() {
    // Checked before any device is made; the seed blocks and the mapping of seats to devices count
    // on these ranges.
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
        // The match has started only when every device has entered the scene, since they may get
        // there in different rounds.
        for (const Device& device : parts_->devices)
            if (!device.world->singleton<GameManager>().gameSceneStarted) return false;
        return true;
    });
}

// Each device logs in as a new guest, takes a relay token from the back-end and connects.
bool LockstepMatch::LogIn() {
    // Counts answers, failed ones included, so the wait below knows when no login is outstanding.
    int connecting = 0;
    for (Device& device : parts_->devices)
        device.online->LogIn([this, &connecting](const std::string& error) {
            if (!error.empty()) Fail(error);
            ++connecting;
        });
    const bool connected = Pump("logging in", [this, &connecting] {
        // An error ends the wait at once and Pump then reports success, which is why the return
        // below tests the error as well.
        if (!parts_->error.empty()) return true;
        if (connecting < devices()) return false;
        for (const Device& device : parts_->devices)
            if (!device.online->inLobby()) return false;
        return true;
    });
    return connected && parts_->error.empty();
}

// The first device creates a random room of the match key, the others join it by its name.
bool LockstepMatch::MeetInOneRoom() {
    Device& creator = parts_->devices.front();
    {
        World::Scope scope(*creator.world);
        MatchmakingManager& matchmaking = MatchmakingManager::Instance();
        // Creating the room directly skips the search for a random one, so the match cannot land
        // in a room left by another test.
        matchmaking.TryToCreateGameAfterFailedToJoinRandom(matchmaking.RandomRoomOptions());
    }
    if (!Pump("creating the room", [&creator] { return creator.connection->client.InRoom(); })) return false;
    const std::string roomName = creator.connection->client.CurrentRoom()->name;
    // The creator, device 0, is already inside; the others join only now that the room exists and
    // its name is known.
    for (size_t d = 1; d < parts_->devices.size(); ++d) {
        World::Scope scope(*parts_->devices[d].world);
        MatchmakingManager::Instance().roomname = roomName;
        MatchmakingManager::Instance().join();
    }
    // What the matchmaking screen sets for a random match: sent to the background, a device
    // leaves the room at once.
    for (Device& device : parts_->devices)
        device.connection->client.backgroundTimeout = StaticStrings::photonDisconnectTimeout;
    // Without the clocks: every device has every other player's data before the bot wait or
    // the start delay can run out, as it has when people take seconds to join.
    const int humans = options_.humans;
    return Pump(
        "joining the room",
        [this, humans] {
            // Both counts must agree: the relay's count says who is in the room, while the game's
            // own count says whose data has been taken in.
            for (const Device& device : parts_->devices) {
                const RelayRoom* room = device.connection->client.CurrentRoom();
                if (!room || room->playerCount() != humans ||
                    device.world->singleton<GameManager>().currentPlayersCount != humans)
                    return false;
            }
            return true;
        },
        false);
}

// One frame for each device, in device order, which also fixes the order in which events of the
// same round are raised.
void LockstepMatch::Round() {
    const size_t limit = static_cast<size_t>(std::max(options_.maxEventsPerSecond, 0));
    // Zero or a negative option turns the limit off. Otherwise the event raised limit places back
    // must be a second old before the round starts: with a limit of 50 and 120 events raised, the
    // round waits until a second after raisedAt[70].
    for (const Device& device : parts_->devices)
        if (limit > 0 && device.raisedAt.size() >= limit)
            std::this_thread::sleep_until(device.raisedAt[device.raisedAt.size() - limit] +
                                          std::chrono::seconds(1));
    ++rounds_;
    for (int d = 0; d < devices(); ++d) {
        Device& device = parts_->devices[d];
        // The lagging device sits out the even rounds and so runs at half the frame rate. A device
        // that has left still gets its frames unless it is paused.
        if (device.paused || (d == options_.laggingDevice && rounds_ % 2 == 0)) continue;
        World::Scope scope(*device.world);
        device.world->tick();
    }
}

// Waits until every event raised so far has arrived at every other device.
bool LockstepMatch::Drain() {
    const auto start = SteadyClock::now();
    while (true) {
        std::uint64_t raised = 0, received = 0, present = 0;
        for (const Device& device : parts_->devices) {
            if (device.gone) continue;
            raised += device.connection->room->raised();
            received += device.connection->room->received();
            ++present;
        }
        // Each event must reach all present devices but its sender: with four devices, 3 events
        // make 9 arrivals. Both totals count from the last departure. A single remaining device
        // expects none and returns at once.
        if (received - parts_->receivedBefore >= (raised - parts_->raisedBefore) * (present - 1)) return true;
        if (MillisecondsSince(start) > options_.networkTimeout * 1000) {
            // The failure text gives each device's raised and received counts, then all warnings
            // and errors logged, as a dropped connection shows up there.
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
        // Serves the relay clients without ticking the worlds, so the virtual clocks stand still
        // while events are on their way.
        for (Device& device : parts_->devices) {
            World::Scope scope(*device.world);
            device.connection->client.Service();
        }
    }
}

bool LockstepMatch::AllFinished() {
    for (Device& device : parts_->devices) {
        // Devices that left have no finish window to wait for. One still present but without a
        // match screen counts as unfinished.
        if (device.gone) continue;
        World::Scope scope(*device.world);
        GameGUIController* screen = GameGUIController::Instance();
        if (!screen || !screen->FinishWindowActive) return false;
    }
    return true;
}

// Runs rounds for a time on device 0's clock. With a condition, it succeeds as soon as that holds
// and fails when the time runs out; without one, reaching the time is the success.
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
                tail += "\n--- " + device.id() + "\n";
                // The last 25 lines of each log: from 40 lines it starts at 15. The comparison
                // comes first because the unsigned subtraction would wrap on a shorter log.
                for (size_t i = lines.size() > 25 ? lines.size() - 25 : 0; i < lines.size(); ++i)
                    tail += lines[i].text + "\n";
            }
            return Fail("timed out after " + std::to_string(seconds) + " clock seconds" + tail);
        }
        Round();
        // On a virtual clock frames take no real time, so the network has to be waited for. On a
        // real clock a short sleep is enough and keeps the loop from spinning.
        if (options_.virtualClock) {
            if (!Drain()) return false;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

bool LockstepMatch::Leave(int d) {
    // Everything under way must arrive while all are still counted; the counts Forget takes as its
    // new base are then settled.
    if (!Drain()) return false;
    Device& leaver = parts_->devices[d];
    {
        World::Scope scope(*leaver.world);
        GameGUIController* screen = GameGUIController::Instance();
        if (!screen) return Fail("device " + std::to_string(d) + " is not in a match");
        screen->LeaveGame(false);
    }
    Forget(d);
    // Counted after Forget, so the leaver is no longer included: of four devices, the others wait
    // for a room of three.
    int present = 0;
    for (const Device& device : parts_->devices)
        present += device.gone ? 0 : 1;
    // Without the clocks: the others hear of it as a player would, before their next frame.
    return Pump(
        "the others hearing the leave",
        [this, present] {
            for (const Device& device : parts_->devices) {
                const RelayRoom* room = device.connection->client.CurrentRoom();
                if (!device.gone && (!room || room->playerCount() != present)) return false;
            }
            return true;
        },
        false);
}

// From now on the rounds, the finish and the desync check leave the device out.
void LockstepMatch::Forget(int d) {
    parts_->devices[d].gone = true;
    // The totals start afresh from the remaining devices. Say four devices raised 3 events each:
    // the three that stay have raised 9 and received 27, but Drain would expect only 9 * 2 = 18.
    // Without this base, the surplus of 9 would hide up to nine events that had not arrived.
    parts_->raisedBefore = parts_->receivedBefore = 0;
    for (const Device& device : parts_->devices) {
        if (device.gone) continue;
        parts_->raisedBefore += device.connection->room->raised();
        parts_->receivedBefore += device.connection->room->received();
    }
}

// Unlike Leave, this neither drains first nor waits for the others to notice. The device just
// stops running frames, and the relay has to find out that it is gone.
void LockstepMatch::Drop(int d) {
    Device& device = parts_->devices[d];
    {
        World::Scope scope(*device.world);
        device.world->application().SetPaused(true);
    }
    device.paused = true;
    Forget(d);
}

bool LockstepMatch::ConnectionEnded(int d) {
    Device& device = parts_->devices[d];
    World::Scope scope(*device.world);
    // Rounds skip a paused device, so its client is served here before being asked. Each call
    // serves it once; a caller waiting for the end has to ask repeatedly.
    device.connection->client.Service();
    return !device.connection->client.IsConnected();
}

// Compares the player's data at the back-end with what this device saw of the match. An empty
// result means they agree; otherwise it names the device and the differences.
std::string LockstepMatch::CheckLedger(int d) {
    Device& device = parts_->devices[d];
    World::Scope scope(*device.world);
    BackendClient& backend = BackendClient::Current();
    // Both waits below share this start, so together they get one network timeout.
    const auto start = SteadyClock::now();
    const auto waitFor = [&](const std::function<bool()>& done) {
        while (!done() && MillisecondsSince(start) < options_.networkTimeout * 1000) {
            backend.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    // The match's own writes must be finished before the data is read back, or the read could
    // return the old balance.
    if (!waitFor([&] { return backend.pending() == 0; })) return device.id() + ": writes still pending";
    std::optional<UserDataMap> data;
    std::string failure;
    backend.GetUserData(
        device.id(), [&data](const UserDataMap& answer) { data = answer; },
        [&failure](const BackendError& error) { failure = error.errorMessage; });
    if (!waitFor([&] { return data || !failure.empty(); }) || !data)
        return device.id() + ": no player data " + failure;
    // A key the back-end does not hold counts as 0, as for a player who has never won.
    const auto number = [&data](const std::string& key) {
        const auto found = data->find(key);
        return found == data->end() ? 0 : std::stoi(found->second.Value);
    };

    // The place this device recorded for its own seat, and the prize the screen showed for it.
    int place = 0, local = -1;
    for (const std::string& text : device.online->record) {
        const nlohmann::json line = nlohmann::json::parse(text);
        // A new start line clears the place, so only the last match in the record decides. The
        // place stays 0 if this seat never finished.
        if (line["e"] == "start") local = line["local"].get<int>(), place = 0;
        if (line["e"] == "finish" && line["seat"] == local) place = line["place"].get<int>();
    }
    const GameGUIController* screen = GameGUIController::Instance();
    const int prize = !screen      ? 0
                      : place == 1 ? screen->firstPlacePrize
                      : place == 2 ? screen->secondPlacePrize
                                   : 0;
    const int played = number(MyPlayerData::GamesPlayedKey);
    const int wins =
        number(options_.seats == 2 ? MyPlayerData::TwoPlayerWinsKey : MyPlayerData::FourPlayerWinsKey);
    const int coins = number(MyPlayerData::CoinsKey);
    // With a stake of 500, one game played and a prize of 1000, the balance must be the initial
    // coins plus 500. With no game played, no stake is expected to be missing either.
    const int expected = StaticStrings::initCoinsCountGuest - options_.stake * played + prize;
    std::string faults;
    // A paused device may have gone to the background before its game was counted, so for it 0 is
    // accepted as well as 1.
    if (played != 1 && !(played == 0 && device.paused)) faults += " games played " + std::to_string(played);
    if (wins != (place == 1 ? 1 : 0))
        faults += " wins " + std::to_string(wins) + " at place " + std::to_string(place);
    if (coins != expected) faults += " coins " + std::to_string(coins) + ", not " + std::to_string(expected);
    return faults.empty() ? "" : device.id() + ":" + faults;
}

bool LockstepMatch::RunUntilReady() {
    return Run(60, [this] {
        // Asks all devices, including any that left, so it belongs between Start and the first
        // departure.
        for (Device& device : parts_->devices) {
            World::Scope scope(*device.world);
            GameGUIController* screen = GameGUIController::Instance();
            if (!screen || !screen->AllPlayersReady) return false;
        }
        return true;
    });
}

bool LockstepMatch::PlayToEnd(const std::function<void()>& betweenRounds) {
    // The callback runs inside the condition: once before the first round, then after each one,
    // including the round that finishes the match.
    return Run(options_.matchTimeLimit, [this, &betweenRounds] {
        if (betweenRounds) betweenRounds();
        return AllFinished();
    });
}

std::vector<std::string> LockstepMatch::Record(int d) const {
    return OnlineDevice::Comparable(parts_->devices[d].online->record);
}

const std::vector<std::string>& LockstepMatch::RawRecord(int d) const {
    return parts_->devices[d].online->record;
}

// The finish window as one line of text for comparing devices: the seat ids in row order, then the
// visible prizes, as in "idA idB prize1=1000 ".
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
        // The row shows only a name, so the seat is looked up by it. A name that matches no seat
        // leaves the question mark.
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
    int first = 0;
    // The first device still present is the reference for the others; if all have left there is
    // nothing to compare.
    while (first < devices() && parts_->devices[first].gone)
        ++first;
    if (first == devices()) return false;
    const std::vector<std::string> reference = Record(first);
    const bool finished = AllFinished();
    for (int d = first + 1; d < devices(); ++d) {
        if (parts_->devices[d].gone) continue;
        const std::vector<std::string> record = Record(d);
        // During play one device may be some lines ahead, so only the shared beginning must match:
        // records of 40 and 37 lines are compared over 37.
        const size_t common = std::min(record.size(), reference.size());
        if (!std::equal(record.begin(), record.begin() + common, reference.begin())) return true;
        // Once all have finished no lines are still to come, so a difference in length or in the
        // finish window is a desync too.
        if (finished && (record.size() != reference.size() || FinishWindow(d) != FinishWindow(first)))
            return true;
    }
    return false;
}

} // namespace dc
