#pragma once

#include "harness/OnlineDevice.h"
#include "match/MyGameMode.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dc {

class RelayMatchRoom;
class World;

struct LockstepOptions {
    int seats = 2;  // 2 or 4
    int humans = 2; // devices (client worlds), each playing one seat; the other seats are computer seats
    MyGameMode mode = MyGameMode::Classic;
    int stake = 500;
    std::uint64_t seed = 1; // the devices' local random sources; the room's "bt" and "fp" follow from it
    // (the seat order follows the players' back-end ids, which the back-end draws)
    // Virtual clocks: every device runs one frame of `frame` seconds per round, and after each
    // round the driver waits until every raised event has arrived, so the same seed plays the same
    // match. Otherwise scaled clocks at `timeScale`, and events arrive when the network brings them.
    bool virtualClock = true;
    double frame = 1.0 / 30;
    double timeScale = 20;
    // The relay refuses more than 100 messages a second from one client, and a virtual clock
    // plays faster than a person: each device is held to this many events a second (0: no limit).
    int maxEventsPerSecond = 50;
    // This device runs a frame only every other round, so it plays every turn later than the
    // others and hears their events early, as a slow device does (-1: none).
    int laggingDevice = -1;
    // Each device's seat is played by a PolicyPlayer; without, nobody rolls (event tests).
    bool automaticPlayers = true;
    double matchTimeLimit = 4 * 3600; // clock seconds
    double networkTimeout = 10;       // real seconds for connecting, joining and each delivery
};

// One online match of several devices in this process: each device is a world logged in as a
// guest on the back-end, with its relay connection, the product's matchmaking and an automatic
// player (PolicyPlayer) for its seat. The room is set up by the product's matchmaking code: the
// first device creates a random room as a failed random join does ("m", "bt", "fp"), the others
// join that room by name (so that matches played at once on one relay never mix), the opponent
// slots fill from the back-end's player data, computer seats come after the bot wait, and the
// master starts the match scene on every device. All devices must be driven by one thread.
class LockstepMatch {
public:
    LockstepMatch(LockstepOptions options, OnlineEndpoints services);
    ~LockstepMatch();
    LockstepMatch(const LockstepMatch&) = delete;
    LockstepMatch& operator=(const LockstepMatch&) = delete;

    // Logs the devices in, connects them, sets up the room and runs until every device has loaded
    // the match scene. False with error() set.
    bool Start();
    // Plays until every device still in the match shows its finish window, calling
    // `betweenRounds` (when given) after each round. False with error() set when the time limit
    // passes first or an event does not arrive.
    bool PlayToEnd(const std::function<void()>& betweenRounds = nullptr);
    // Runs rounds for `seconds` of clock time, or until `done` (then true); false with error()
    // set when an event does not arrive or the time passes first with `done` given.
    bool Run(double seconds, const std::function<bool()>& done = nullptr);
    // Runs until every device's match screen has seen all seats ready.
    bool RunUntilReady();
    // The device's player leaves the match (the leave button, confirmed); the other devices play
    // on, and the rounds, the finish and the desync check leave that device out from now on.
    bool Leave(int device);
    // The device is sent to the background and stays there: it runs no more frames, and in a
    // random match its relay connection ends after the background timeout. The others play on
    // without it, as after Leave.
    void Drop(int device);
    // Whether the device's relay connection has ended (a dropped device learns it here).
    bool ConnectionEnded(int device);
    // The device's player on the back-end, once its writes have landed: "" when coins and
    // statistics add up (the stake charged at most once, and only once for a player still in the
    // match; the prize of its place paid once), else what does not.
    std::string CheckLedger(int device);

    int devices() const;
    // The device that plays this seat (seat-index order); -1 for a computer seat.
    int deviceOfSeat(int seat);
    World& world(int device);
    RelayMatchRoom& room(int device);
    // The device's match record, apart from what each device holds for itself: the "local" seat,
    // the slots (slot 0 is always the local player), the computer seats' names (drawn locally),
    // its own timeouts and the desyncs it noticed.
    std::vector<std::string> Record(int device) const;
    // The device's match record as it wrote it.
    const std::vector<std::string>& RawRecord(int device) const;
    // The finish window as shown: the rows' seat ids from the top and the visible prize labels.
    std::string FinishWindow(int device);
    // Two devices still in the match have records that differ as far as both go, or, once every device shows
    // its finish window, the records or the windows differ at all.
    bool Desynced();
    const std::string& error() const;
    // Milliseconds from each event's raise to each of its arrivals.
    const std::vector<double>& eventLatenciesMs() const;

private:
    struct Device;
    struct Parts;
    bool Fail(std::string message);
    void Forget(int device);
    bool Pump(const std::string& what, const std::function<bool()>& done, bool advanceClocks = true);
    void Round();
    bool Drain();
    bool AllFinished();
    void SetUpDevice(int device);
    bool LogIn();
    bool MeetInOneRoom();

    LockstepOptions options_;
    OnlineEndpoints services_;
    std::unique_ptr<Parts> parts_;
    std::uint64_t rounds_ = 0;
};

} // namespace dc
