// How long a device sent to the background keeps its place, at each moment from matchmaking to
// the menu, over the real relay on loopback. From matchmaking until the local player has finished
// a player of a random match (or of a private room joined by code) who is paused past 0.2 s is
// seen leaving; the owner of a private room, a player who has finished or left, and a player who
// cancelled matchmaking keep the connection through the pause. The pause itself is real time: the
// relay client's keep-alive runs on the real clock while the application is paused.

#include "engine/core/World.h"
#include "harness/LockstepOnLoopback.h"
#include "matchscreen/GameGUIController.h"
#include "online/MatchmakingFixture.h"

#include <gtest/gtest.h>
#include <thread>

namespace dc {
namespace {

using namespace std::chrono_literals;

// Longer than the short timeout, far shorter than the long one.
constexpr auto kPause = 600ms;
const float kShort = StaticStrings::photonDisconnectTimeout;
const float kLong = StaticStrings::photonDisconnectTimeoutLong;

RelayClient& ClientOf(World& world) {
    World::Scope scope(world);
    return RelayConnection::Instance().client;
}

// The device is sent to the background for kPause, while `others` runs the other devices'
// frames, and comes back: whether its relay connection survived.
bool SurvivesPause(World& world, const std::function<void()>& others) {
    {
        World::Scope scope(world);
        world.application().SetPaused(true);
    }
    const auto end = std::chrono::steady_clock::now() + kPause;
    while (std::chrono::steady_clock::now() < end) {
        others();
        std::this_thread::sleep_for(1ms);
    }
    World::Scope scope(world);
    world.application().SetPaused(false);
    world.tick();
    return ClientOf(world).IsConnected();
}

class MatchmakingTimeouts : public MatchmakingFixture {
protected:
    // The matchmaking screen is shown for the device's game (the set-up screen's start).
    static void ShowScreen(MatchmakingDevice& device) {
        device.Do([&] { device.screen->reset(); });
    }
    // Runs every device's frames but `paused`'s.
    std::function<void()> OthersThan(const MatchmakingDevice& paused) {
        return [this, &paused] {
            for (auto& device : devices)
                if (device.get() != &paused) device->Do([&] { device->world->tick(); });
        };
    }
    int PlayersInRoomOf(const MatchmakingDevice& device) {
        const RelayRoom* room = device.client().CurrentRoom();
        return room ? room->playerCount() : 0;
    }
};

TEST_F(MatchmakingTimeouts, APlayerOfARandomRoomPausedPastTheShortTimeoutIsSeenLeaving) {
    MatchmakingDevice& a = NewDevice(MyGameType::TwoPlayer);
    MatchmakingDevice& b = NewDevice(MyGameType::TwoPlayer);
    for (MatchmakingDevice* device : {&a, &b}) {
        ShowScreen(*device);
        device->Do([] { MatchmakingManager::Instance().JoinRoomAndStartGame(); });
        ASSERT_TRUE(Until([&] { return device->client().InRoom(); }));
    }
    ASSERT_TRUE(Until([&] { return PlayersInRoomOf(a) == 2 && PlayersInRoomOf(b) == 2; }));
    EXPECT_TRUE(a.Logged("Timeout 0.2s"));
    EXPECT_EQ(a.client().backgroundTimeout, kShort);

    EXPECT_FALSE(SurvivesPause(*a.world, OthersThan(a)));
    ASSERT_TRUE(Until([&] { return PlayersInRoomOf(b) == 1; }));
    EXPECT_TRUE(b.Logged("PLAYER DISCONNECTED " + a.id));
}

TEST_F(MatchmakingTimeouts, ThePrivateRoomsOwnerKeepsItThroughAPauseAndAGuestWithTheCodeDoesNot) {
    MatchmakingDevice& owner = NewDevice(MyGameType::Private);
    MatchmakingDevice& guest = NewDevice(MyGameType::Private);
    ShowScreen(owner);
    EXPECT_TRUE(owner.Logged("Timeout infinity"));
    EXPECT_EQ(owner.client().backgroundTimeout, kLong);
    owner.Do([] { MatchmakingManager::Instance().CreatePrivateRoom(); });
    ASSERT_TRUE(Until([&] { return owner.client().InRoom(); }));
    guest.Do([&] {
        GameManager::Instance().JoinedByID = true;
        MatchmakingManager::Instance().roomname = owner.game().privateRoomID;
    });
    ShowScreen(guest);
    EXPECT_TRUE(guest.Logged("Timeout 0.2s"));
    EXPECT_EQ(guest.client().backgroundTimeout, kShort);
    guest.Do([] { MatchmakingManager::Instance().join(); });
    ASSERT_TRUE(Until([&] { return PlayersInRoomOf(owner) == 2 && PlayersInRoomOf(guest) == 2; }));

    EXPECT_TRUE(SurvivesPause(*owner.world, OthersThan(owner)));
    EXPECT_TRUE(owner.client().InRoom());
    EXPECT_EQ(PlayersInRoomOf(guest), 2);

    EXPECT_FALSE(SurvivesPause(*guest.world, OthersThan(guest)));
    ASSERT_TRUE(Until([&] { return PlayersInRoomOf(owner) == 1; }));
}

TEST_F(MatchmakingTimeouts, CancellingOrGivingUpOnMatchmakingKeepsTheConnectionThroughAPause) {
    struct Case {
        const char* name;
        std::function<void(MatchmakingDevice&)> stop;
        const char* logLine;
    };
    const std::vector<Case> cases = {
        {"cancel button",
         [this](MatchmakingDevice& device) {
             device.Do([&] { device.screen->cancelMatching(); });
             Run(4); // the cancel waits 3 s for arrivals
         },
         "Timeout 2"},
        {"timed out", [](MatchmakingDevice& device) { device.Do([&] { device.screen->cancelGame(); }); },
         "Timeout 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchmakingDevice& device = NewDevice(MyGameType::FourPlayer);
        ShowScreen(device);
        device.Do([] { MatchmakingManager::Instance().JoinRoomAndStartGame(); });
        ASSERT_TRUE(Until([&] { return device.client().InRoom(); }));
        c.stop(device);
        EXPECT_TRUE(device.Logged(c.logLine));
        EXPECT_EQ(device.client().backgroundTimeout, kLong);
        EXPECT_TRUE(SurvivesPause(*device.world, [] {}));
        TearDown();
        devices.clear();
    }
}

class MatchTimeouts : public LockstepOnLoopback {
protected:
    void Begin() {
        LockstepOptions options = Options(2, 2, MyGameMode::Classic, 3);
        options.automaticPlayers = false;
        match = std::make_unique<LockstepMatch>(options, Services());
        ASSERT_TRUE(match->Start()) << match->error();
        ASSERT_TRUE(match->RunUntilReady()) << match->error();
    }
    GameGUIController* Screen(int device) {
        World::Scope scope(match->world(device));
        return GameGUIController::Instance();
    }
    std::function<void()> Other(int device) {
        return [this, device] {
            World::Scope scope(match->world(1 - device));
            match->world(1 - device).tick();
        };
    }

    std::unique_ptr<LockstepMatch> match;
};

TEST_F(MatchTimeouts, APlayerPausedMidMatchIsSeenLeavingAndTheOtherWinsAtOnce) {
    Begin();
    EXPECT_FALSE(SurvivesPause(match->world(0), Other(0)));
    match->Drop(0);
    ASSERT_TRUE(match->Run(10, [&] { return Screen(1)->FinishWindowActive; })) << match->error();
    EXPECT_EQ(Screen(1)->firstPlacePrize, 2 * 500);
}

TEST_F(MatchTimeouts, APlayerWhoHasFinishedOrLeftKeepsTheConnectionThroughAPause) {
    Begin();
    ASSERT_TRUE(match->Leave(1)) << match->error();
    ASSERT_TRUE(match->Run(10, [&] { return Screen(0)->iFinished; })) << match->error();
    EXPECT_EQ(ClientOf(match->world(0)).backgroundTimeout, kLong);
    EXPECT_TRUE(SurvivesPause(match->world(0), [] {}));
    EXPECT_TRUE(ClientOf(match->world(0)).InRoom());

    World& left = match->world(1);
    EXPECT_EQ(ClientOf(left).backgroundTimeout, kLong);
    EXPECT_TRUE(SurvivesPause(left, [] {}));
    EXPECT_FALSE(ClientOf(left).InRoom());
}

} // namespace
} // namespace dc
