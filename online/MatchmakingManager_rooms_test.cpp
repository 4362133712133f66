// The matchmaking manager (PlayFabManager's relay side) in a room set up by hand, over the relay
// on loopback: the room properties applied on joining, and the room events it handles for the
// whole run (also while no match scene exists).

#include "account/PlayFabManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "match/BotMoves.h"
#include "match/EnumPhoton.h"
#include "match/GameManager.h"
#include "online/MatchmakingManager.h"
#include "online/RelayConnection.h"
#include "online/RelayMatchRoom.h"
#include "online/RelayOnLoopback.h"
#include "server/common/RelayToken.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace dc {
namespace {

// Runs two devices, A and B, in one process and one thread, each with its own World, and checks
// what a room's properties and events do to GameManager's state. SetUp connects both to the relay,
// JoinRoom puts them in one room with A as its creator, and Raise sends events by hand. Frames
// pass only inside PumpUntil, so nothing moves between two statements of a test. Code that touches
// a device's world through the engine first enters that world with World::Scope.
struct TestDevice {
    explicit TestDevice(const std::string& playerId) : id(playerId) {
        WorldOptions options;
        options.logToConsole = false;
        options.name = id;
        world = std::make_unique<World>(options);
        World::Scope scope(*world);
        // The builder only counts loads, so no match scene is ever built. It captures this, so a
        // device must keep its address; the fixture holds devices by unique_ptr for that.
        world->scenes().Register("GameScene", [this](World&) { ++sceneBuilds; });
        GameObject& holder = GameObject::Create("PlayFabManager");
        holder.DontDestroyOnLoad();
        manager = &holder.AddComponent<PlayFabManager>();
        manager->PlayFabId = id;
        game().playfabManager = manager;
        connection = &RelayConnection::Instance();
    }
    ~TestDevice() {
        World::Scope scope(*world);
        // Resetting here destroys the world while the Scope is still in force; left to the
        // member's own destructor, it would happen after the Scope had ended.
        world.reset();
    }
    GameManager& game() { return world->singleton<GameManager>(); }

    std::string id;
    std::unique_ptr<World> world;
    PlayFabManager* manager = nullptr;
    RelayConnection* connection = nullptr;
    int sceneBuilds = 0;
};

class MatchmakingRooms : public RelayOnLoopback {
protected:
    void SetUp() override {
        // The first test gets the ids PFM1A and PFM1B and the room pfm-room-1, the next one PFM2A
        // and so on, so no test meets another's players or room.
        const std::string tag = std::to_string(++rooms);
        for (const char* name : {"A", "B"})
            devices.push_back(std::make_unique<TestDevice>("PFM" + tag + name));
        for (auto& device : devices) {
            World::Scope scope(*device->world);
            RelaySettings settings;
            settings.port = static_cast<uint16_t>(port);
            settings.appId = kAppId;
            const std::string token =
                server::IssueRelayToken(kTokenKey, kAppId, device->id, std::time(nullptr) + 600);
            ASSERT_TRUE(device->connection->Connect(settings, device->id, token));
        }
        ASSERT_TRUE(PumpUntil([&] {
            return A().connection->client.IsConnectedAndReady() &&
                   B().connection->client.IsConnectedAndReady();
        }));
        roomName = "pfm-room-" + tag;
    }

    TestDevice& A() { return *devices[0]; }
    TestDevice& B() { return *devices[1]; }

    // Both devices' frames until `done`, for at most five real seconds.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is tested before the deadline and before any tick: one that already holds
        // returns true without a frame passing.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            for (auto& device : devices) {
                World::Scope scope(*device->world);
                device->world->tick();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Time is measured on A's scaled clock alone. PumpUntil's limit of five real seconds still
    // applies and its result is dropped, so longer waits have to be split into several calls.
    void Run(double seconds) {
        const double until = A().world->scaledNow() + seconds;
        PumpUntil([&] { return A().world->scaledNow() >= until; });
    }

    // Returns void because the ASSERT macros can only be used in such functions.
    void JoinRoom(RelayProperties properties, int maxPlayers = 2) {
        RelayRoomOptions options;
        options.maxPlayers = maxPlayers;
        options.customRoomProperties = std::move(properties);
        {
            World::Scope scope(*A().world);
            ASSERT_TRUE(A().connection->client.CreateRoom(roomName, options));
        }
        ASSERT_TRUE(PumpUntil([&] { return A().connection->client.InRoom(); }));
        {
            World::Scope scope(*B().world);
            ASSERT_TRUE(B().connection->client.JoinRoom(roomName));
        }
        // Waits for both views of the room: B being inside, and A having heard of B. With the
        // first alone, a test could go on while A still counts one player.
        ASSERT_TRUE(PumpUntil([&] {
            return B().connection->client.InRoom() &&
                   A().connection->client.CurrentRoom()->playerCount() == 2;
        }));
    }

    void Raise(TestDevice& device, EnumPhoton code, RelayContent content) {
        World::Scope scope(*device.world);
        device.connection->room->RaiseEvent(static_cast<std::uint8_t>(code), content);
    }

    // Static because the test framework makes a new fixture object for each test; a plain member
    // would start at 0 every time.
    static inline int rooms = 0;
    std::vector<std::unique_ptr<TestDevice>> devices;
    std::string roomName;
};

TEST_F(MatchmakingRooms, JoiningTakesTheComputerSequencesAndTheFirstSeatFromTheRoom) {
    Random random(5);
    const std::string bt = generateBotMoves(random, 20.0f);
    JoinRoom({{"bt", bt}, {"fp", 1}});
    for (TestDevice* device : {&A(), &B()}) {
        // Formatting the parsed values must give back the very string that was sent, on the
        // creator as well as on the joiner.
        EXPECT_EQ(FormatBotMoves({device->game().botDiceValues, device->game().botDelays}), bt);
        EXPECT_EQ(device->game().firstPlayerInGame, 1);
    }
}

TEST_F(MatchmakingRooms, AMalformedBtIsIgnoredAndAMissingFpMeansSeatZero) {
    B().game().botDiceValues = {3};
    B().game().firstPlayerInGame = 1;
    // The x makes the whole property invalid: the leading 7 is not taken either, and B keeps its
    // {3}. The missing fp, by contrast, overwrites B's earlier 1 with 0.
    JoinRoom({{"bt", "7,x;1.5"}});
    EXPECT_EQ(B().game().botDiceValues, std::vector<int>{3});
    EXPECT_EQ(B().game().firstPlayerInGame, 0);
    EXPECT_TRUE(B().world->log().Contains("Room property bt is not well formed; ignored"));
}

TEST_F(MatchmakingRooms, ARoomWithoutBtLeavesNoSequencesOfAnEarlierRoom) {
    B().game().botDiceValues = {3};
    B().game().botDelays = {2.0f};
    // An absent bt clears the old sequences, unlike a malformed one, which leaves them as they
    // were.
    JoinRoom({{"pc", 500}});
    EXPECT_TRUE(B().game().botDiceValues.empty());
    EXPECT_TRUE(B().game().botDelays.empty());
}

TEST_F(MatchmakingRooms, ReadyAndStartEventsActWithoutAMatchScene) {
    JoinRoom({});
    B().game().opponentsNames[0] = "A"; // as the back-end's data would have it
    ASSERT_EQ(B().game().readyPlayersCount, 1);
    Raise(A(), EnumPhoton::ReadyToPlay, 0);
    Raise(A(), EnumPhoton::StartGame, std::string());
    Raise(A(), EnumPhoton::BeginPrivateGame, std::string());
    // Counts the events that reached B, so the checks below can't run before all three have
    // arrived.
    ASSERT_TRUE(PumpUntil([&] { return B().connection->room->received() == 3; }));
    Run(0.1);
    EXPECT_EQ(B().game().readyPlayersCount, 2);
    EXPECT_TRUE(B().game().gameSceneStarted);
    EXPECT_EQ(B().sceneBuilds, 1); // two start events, one scene
    EXPECT_TRUE(B().world->log().Contains("Received event: 179 Sender ID: 1"));
}

TEST_F(MatchmakingRooms, TheStartWaitsForTheOpponentsDataBeforeLoadingTheScene) {
    JoinRoom({});
    // The slot has its id as soon as B has joined, but no name yet; that missing name is what
    // holds the scene back.
    ASSERT_EQ(B().game().opponentsIDs[0], A().id); // its back-end data does not come here
    Raise(A(), EnumPhoton::StartGame, std::string());
    ASSERT_TRUE(PumpUntil([&] { return B().world->log().Contains("Waiting for the opponents' data"); }));
    // A whole second of frames shows that the load is really held, not just a frame late.
    Run(1);
    EXPECT_EQ(B().sceneBuilds, 0);
    B().game().opponentsNames[0] = "A";
    ASSERT_TRUE(PumpUntil([&] { return B().sceneBuilds == 1; }));
    EXPECT_TRUE(B().game().gameSceneStarted);
}

TEST_F(MatchmakingRooms, StartWithBotsFillsTheSameFreeSlotsWithTheSameComputerIds) {
    JoinRoom({}, 4);
    for (TestDevice* device : {&A(), &B()}) {
        device->game().requiredPlayers = 4;
        // With slot 0 taken by the other human, four required players leave slots 1 and 2 for
        // computers. Their ids follow the slot number, so the first is _BOT1 and there is no
        // _BOT0.
        device->game().opponentsIDs[0] = device == &A() ? B().id : A().id;
    }
    {
        World::Scope scope(*A().world);
        MatchmakingManager::Instance().LoadBots(); // the master: bots after 3 s, announced with 173
    }
    Run(3.5);
    EXPECT_TRUE(B().world->log().Contains("Received event: 173 Sender ID: 1"));
    // The seats are filled some time after the 173, so the ids are checked only after this second
    // wait.
    Run(3);
    for (TestDevice* device : {&A(), &B()}) {
        EXPECT_EQ(device->game().opponentsIDs[1], "_BOT1");
        EXPECT_EQ(device->game().opponentsIDs[2], "_BOT2");
        EXPECT_FALSE(device->game().opponentsNames[1].empty());
    }
    EXPECT_FALSE(A().connection->client.CurrentRoom()->isOpen);
}

} // namespace
} // namespace dc
