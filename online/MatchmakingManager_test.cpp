// The product's matchmaking between devices over the real relay and back-end on loopback: who
// meets, computer seats after the bot wait, the first seat, private rooms and their codes.

#include "online/MatchmakingFixture.h"
#include "online/RoomProperties.h"

#include <set>

namespace dc {
namespace {

using Matchmaking = MatchmakingFixture;

void StartRandom(MatchmakingDevice& device) {
    device.Do([] { MatchmakingManager::Instance().JoinRoomAndStartGame(); });
}

std::string RoomOf(const MatchmakingDevice& device) {
    const RelayRoom* room = device.client().CurrentRoom();
    return room ? room->name : "";
}

TEST_F(Matchmaking, TheSameKeyMeetsAndADifferentStakeOrModeNeverDoes) {
    struct Case {
        MyGameMode mode;
        int stake;
        bool meets;
    };
    for (const Case c : {Case{MyGameMode::Classic, 500, true}, Case{MyGameMode::Classic, 2000, false},
                         Case{MyGameMode::Master, 500, false}}) {
        SCOPED_TRACE(std::string(ToString(c.mode)) + std::to_string(c.stake));
        MatchmakingDevice& a = NewDevice(MyGameType::TwoPlayer);
        MatchmakingDevice& b = NewDevice(MyGameType::TwoPlayer, c.mode, c.stake);
        StartRandom(a);
        ASSERT_TRUE(Until([&] { return a.client().InRoom(); }));
        StartRandom(b);
        ASSERT_TRUE(Until([&] { return b.client().InRoom(); }));
        EXPECT_EQ(RoomOf(a) == RoomOf(b), c.meets);
        if (c.meets) {
            ASSERT_TRUE(Until([&] {
                return a.game().opponentsNames[0] == "Name2" && b.game().opponentsNames[0] == "Name1";
            }));
            EXPECT_EQ(a.game().opponentsIDs[0], b.id);
            EXPECT_EQ(a.game().opponentsAvatars[0]->name, "avatar2");
            // A full room starts: closed, 3 s, the scene on both devices.
            ASSERT_TRUE(Until([&] { return a.sceneLoads == 1 && b.sceneLoads == 1; }));
            EXPECT_FALSE(a.client().CurrentRoom()->isOpen);
            EXPECT_TRUE(b.Logged("Received event: 174"));
        } else {
            b.Do([&] { EXPECT_TRUE(b.Logged("Create Room: " + MatchmakingManager::MatchKey())); });
        }
        TearDown();
        devices.clear();
    }
}

TEST_F(Matchmaking, NobodyArrivingClosesTheRoomAfterFiveSecondsAndAddsComputerSeatsThreeLater) {
    for (const MyGameType type : {MyGameType::TwoPlayer, MyGameType::FourPlayer}) {
        SCOPED_TRACE(ToString(type));
        MatchmakingDevice& a = NewDevice(type);
        StartRandom(a);
        ASSERT_TRUE(Until([&] { return a.client().InRoom(); }));
        Run(4.8);
        EXPECT_TRUE(a.client().CurrentRoom()->isOpen);
        Run(0.4);
        EXPECT_FALSE(a.client().CurrentRoom()->isOpen);
        EXPECT_TRUE(a.Logged("Close room - add bots"));
        Run(2.7);
        EXPECT_EQ(a.game().opponentsIDs[0], "");
        Run(3.5);
        const int seats = type == MyGameType::TwoPlayer ? 1 : 3;
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_EQ(a.game().opponentsIDs[slot], slot < seats ? "_BOT" + std::to_string(slot) : "");
        ASSERT_TRUE(Until([&] { return a.sceneLoads == 1; }));
        TearDown();
        devices.clear();
    }
}

TEST_F(Matchmaking, AJoinerRestartsTheBotWaitAndTwoHumansGetTheSameComputerSeatsAndFirstSeat) {
    MatchmakingDevice& a = NewDevice(MyGameType::FourPlayer);
    MatchmakingDevice& b = NewDevice(MyGameType::FourPlayer);
    StartRandom(a);
    ASSERT_TRUE(Until([&] { return a.client().InRoom(); }));
    Run(3);
    StartRandom(b);
    ASSERT_TRUE(Until([&] { return a.game().currentPlayersCount == 2; }));
    Run(4); // 7 s after the room was made, 4 s after the arrival
    EXPECT_TRUE(a.client().CurrentRoom()->isOpen);
    ASSERT_TRUE(
        Until([&] { return a.game().opponentsIDs[2] == "_BOT2" && b.game().opponentsIDs[2] == "_BOT2"; }));
    for (const MatchmakingDevice* device : {&a, &b}) {
        EXPECT_EQ(device->game().opponentsIDs[0], device == &a ? b.id : a.id);
        EXPECT_EQ(device->game().opponentsIDs[1], "_BOT1");
    }
    EXPECT_TRUE(b.Logged("Received event: 173"));
    const int fp = a.client().CurrentRoom()->customProperties.at(RoomProperty::FirstPlayer).asInt();
    EXPECT_EQ(a.game().firstPlayerInGame, fp);
    EXPECT_EQ(b.game().firstPlayerInGame, fp);
    EXPECT_EQ(a.game().botDiceValues, b.game().botDiceValues);
    ASSERT_TRUE(Until([&] { return a.sceneLoads == 1 && b.sceneLoads == 1; }));
}

TEST_F(Matchmaking, APlayerLeavingBeforeTheStartFreesTheSlotForAComputerSeat) {
    MatchmakingDevice& a = NewDevice(MyGameType::FourPlayer);
    MatchmakingDevice& b = NewDevice(MyGameType::FourPlayer);
    StartRandom(a);
    ASSERT_TRUE(Until([&] { return a.client().InRoom(); }));
    StartRandom(b);
    ASSERT_TRUE(Until([&] { return a.game().currentPlayersCount == 2; }));
    b.Do([] { RelayConnection::Instance().client.LeaveRoom(); });
    ASSERT_TRUE(Until([&] { return a.game().currentPlayersCount == 1; }));
    EXPECT_EQ(a.game().opponentsIDs[0], "");
    EXPECT_TRUE(a.Logged("PLAYER DISCONNECTED " + b.id));
    ASSERT_TRUE(Until([&] { return a.sceneLoads == 1; }));
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(a.game().opponentsIDs[slot], "_BOT" + std::to_string(slot));
}

// The match's seats as the device has them: its own id and the opponents' slots.
std::set<std::string> Seats(const MatchmakingDevice& device) {
    std::set<std::string> seats{device.id};
    for (const std::string& id : device.game().opponentsIDs)
        if (!id.empty()) seats.insert(id);
    return seats;
}

// C joins while the master's own reading of the network lags behind its clock (as on a busy
// machine): the master adds computer seats for the two players it knows of and starts, while B
// hears C arrive before the master's 173. Every device follows the master's list of players,
// so B seats the same computers, and C, not on the list, leaves and looks for another room.
TEST_F(Matchmaking, AJoinerTheMasterHasNotHeardOfBeforeItsComputerSeatsIsNoPlayerOfTheMatch) {
    MatchmakingDevice& a = NewDevice(MyGameType::FourPlayer);
    MatchmakingDevice& b = NewDevice(MyGameType::FourPlayer);
    MatchmakingDevice& c = NewDevice(MyGameType::FourPlayer);
    StartRandom(a);
    ASSERT_TRUE(Until([&] { return a.client().InRoom(); }));
    StartRandom(b);
    ASSERT_TRUE(
        Until([&] { return a.game().currentPlayersCount == 2 && b.game().currentPlayersCount == 2; }));
    a.Do([] { RelayConnection::Instance().SetEnabled(false); });
    StartRandom(c);
    ASSERT_TRUE(Until([&] { return RoomOf(c) == RoomOf(a) && b.game().currentPlayersCount == 3; }));
    Run(15); // the bot wait, the computer seats and the start, all on the master's clock alone
    ASSERT_EQ(a.sceneLoads, 1);
    EXPECT_EQ(Seats(a), (std::set<std::string>{a.id, b.id, "_BOT1", "_BOT2"}));
    a.Do([] { RelayConnection::Instance().SetEnabled(true); });

    ASSERT_TRUE(Until([&] { return b.sceneLoads == 1; }));
    EXPECT_EQ(Seats(b), Seats(a));
    ASSERT_TRUE(Until([&] { return c.client().InRoom() && RoomOf(c) != RoomOf(a); }));
    EXPECT_EQ(c.sceneLoads, 0);
    EXPECT_TRUE(c.Logged("Not among the players of room " + RoomOf(a) + ": leaving"));
    Run(1); // C's arrival reaches the master now, too late to take a seat
    EXPECT_EQ(Seats(a), (std::set<std::string>{a.id, b.id, "_BOT1", "_BOT2"}));
}

// A request to find a room that was still waiting (here: asked for while in a room) when the
// match scene started is dropped: sent after the match, it would take the player into a room
// it no longer asked for.
TEST_F(Matchmaking, ARoomRequestStillWaitingWhenTheMatchStartsIsNeverSent) {
    MatchmakingDevice& a = NewDevice(MyGameType::TwoPlayer);
    MatchmakingDevice& b = NewDevice(MyGameType::TwoPlayer);
    StartRandom(a);
    ASSERT_TRUE(Until([&] { return a.client().InRoom(); }));
    StartRandom(b);
    ASSERT_TRUE(Until([&] { return b.game().currentPlayersCount == 2; }));
    StartRandom(b); // waits for the lobby
    ASSERT_TRUE(Until([&] { return a.sceneLoads == 1 && b.sceneLoads == 1; }));
    b.Do([] { RelayConnection::Instance().client.LeaveRoom(); });
    ASSERT_TRUE(Until([&] { return b.game().playfabManager->isInLobby; }));
    Run(1);
    EXPECT_FALSE(b.client().InRoom());
}

TEST_F(Matchmaking, ARandomRoomWithMissingPlayersDoesNotLoadTheSceneAndLoadingTwiceLoadsOnce) {
    MatchmakingDevice& a = NewDevice(MyGameType::TwoPlayer);
    StartRandom(a);
    ASSERT_TRUE(Until([&] { return a.client().InRoom(); }));
    a.Do([] { MatchmakingManager::Instance().startGameScene(); });
    EXPECT_EQ(a.sceneLoads, 0);
    a.Do([] {
        MatchmakingManager::Instance().LoadGameScene();
        MatchmakingManager::Instance().LoadGameScene();
    });
    Run(0.1);
    EXPECT_EQ(a.sceneLoads, 1);
}

class PrivateRoom : public MatchmakingFixture {
protected:
    // The owner's private room with its code, and a second device that looked the code up and
    // joined it.
    void OwnerAndGuest() {
        owner = &NewDevice(MyGameType::Private, MyGameMode::Classic, 2000);
        guest = &NewDevice(MyGameType::Private);
        owner->Do([] { MatchmakingManager::Instance().CreatePrivateRoom(); });
        ASSERT_TRUE(Until([&] { return owner->client().InRoom(); }));
        code = owner->game().privateRoomID;
        ASSERT_EQ(code.size(), 8u);
        EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
        std::optional<int> stake;
        guest->Do([&] {
            MatchmakingManager::Instance().FindRoomByCode(
                code, [&](std::optional<int> found, const std::string&) { stake = found; });
        });
        ASSERT_TRUE(Until([&] { return stake.has_value(); }));
        EXPECT_EQ(*stake, 2000);
        guest->Do([&] {
            GameManager::Instance().JoinedByID = true;
            MatchmakingManager::Instance().roomname = code;
            MatchmakingManager::Instance().join();
        });
        ASSERT_TRUE(Until([&] {
            return owner->game().currentPlayersCount == 2 && guest->game().currentPlayersCount == 2;
        }));
    }

    MatchmakingDevice* owner = nullptr;
    MatchmakingDevice* guest = nullptr;
    std::string code;
};

TEST_F(PrivateRoom, StartsOnTheOwnersButtonWithFewerThanFourAndNeverGetsComputerSeats) {
    OwnerAndGuest();
    Run(9);
    EXPECT_EQ(owner->game().opponentsIDs[1], "");
    EXPECT_EQ(owner->sceneLoads, 0);
    owner->Do([&] { owner->screen->StartGamePrivate(); });
    ASSERT_TRUE(Until([&] { return owner->sceneLoads == 1 && guest->sceneLoads == 1; }));
    EXPECT_TRUE(guest->Logged("Received event: 171"));
}

TEST_F(PrivateRoom, TheOwnerLeavingShowsRoomClosed) {
    OwnerAndGuest();
    owner->Do([] { RelayConnection::Instance().client.LeaveRoom(); });
    ASSERT_TRUE(Until([&] { return guest->FailureShown() == "Room closed"; }));
    ASSERT_TRUE(Until([&] { return !guest->client().InRoom(); }));
}

TEST_F(PrivateRoom, IsInNoLobbyListAndAWrongCodeIsNotFound) {
    MatchmakingDevice& watcher = NewDevice(MyGameType::Private);
    OwnerAndGuest();
    EXPECT_TRUE(watcher.client().RoomList().empty());
    std::string message;
    watcher.Do([&] {
        MatchmakingManager::Instance().FindRoomByCode(code == "00000000" ? "11111111" : "00000000",
                                                      [&](std::optional<int> found, const std::string& why) {
                                                          if (!found) message = why;
                                                      });
    });
    ASSERT_TRUE(Until([&] { return !message.empty(); }));
    EXPECT_EQ(message, "room not found");
}

TEST_F(Matchmaking, AFailedPrivateJoinShowsTheRelaysMessage) {
    MatchmakingDevice& a = NewDevice(MyGameType::Private);
    a.Do([] {
        MatchmakingManager::Instance().roomname = "99999999";
        MatchmakingManager::Instance().join();
    });
    ASSERT_TRUE(Until([&] { return !a.FailureShown().empty(); }));
    EXPECT_EQ(a.FailureShown(), "room \"99999999\" does not exist");
}

} // namespace
} // namespace dc
