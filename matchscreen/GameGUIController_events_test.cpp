// The room events the match screen receives, as one device sees them: each is acted on only when
// its sender is the player it names.

#include "engine/core/Animator.h"
#include "match/EnumPhoton.h"
#include "match/TestRoomRelay.h"
#include "matchscreen/MatchRoom.h"
#include "matchscreen/MatchScreenFixture.h"

#include <algorithm>
#include <map>

namespace dc {
namespace {

// Sender 1 is the local player "L", senders 2 and 3 the players "R1" and "R2".
class RoomRelay : public TestRoomRelay {
public:
    RoomRelay() : TestRoomRelay({{1, "L"}, {2, "R1"}, {3, "R2"}}) {}
};

// Who is in the room, and what the screen asked of the room.
class Room : public MatchRoom {
public:
    std::vector<std::string> PlayerNicknames() const override { return nicknames; }
    void SetBackgroundTimeout(float seconds) override { timeout = seconds; }
    void LeaveRoom() override { left = true; }

    std::vector<std::string> nicknames{"L", "R1", "R2"};
    float timeout = 0.2f;
    bool left = false;
};

// Play order: _BOT0, L, R1, R2 (seats 0..3); R1 (seat 2) moves first.
class RoomEvents : public MatchScreen {
protected:
    std::shared_ptr<RoomRelay> relay = std::make_shared<RoomRelay>();
    std::shared_ptr<Room> room = std::make_shared<Room>();

    void SetUp() override {
        MatchRoom::Install(world, room);
        GameManager::Instance().firstPlayerInGame = 2;
        GameManager::Instance().readyPlayersCount = 3; // both remote players reported ready
        Start("L", {"R1", "R2", "_BOT0"}, 100, MyGameType::FourPlayer, relay);
        world.advance(0.2);
    }

    const PlayerObject& Seat(const std::string& id) const {
        return *screen->playerObjects[screen->GetPlayerPosition(id)];
    }
    std::string BubbleText(const std::string& id) const {
        return Seat(id).ChatBubbleText->GetComponent<Text>()->text;
    }
};

TEST_F(RoomEvents, StartUpAnnouncesReadinessAndWaitsForTheRoom) {
    ASSERT_FALSE(relay->raised.empty());
    EXPECT_EQ(relay->raised[0].first, static_cast<std::uint8_t>(EnumPhoton::ReadyToPlay));
    EXPECT_EQ(relay->raised[0].second, RelayContent(0));
    EXPECT_TRUE(screen->AllPlayersReady);
    EXPECT_EQ(screen->currentPlayerIndex, 2);
}

TEST_F(RoomEvents, NextPlayerTurnMovesTheTurnOnlyForTheCurrentSeatsOwnPlayer) {
    struct Case {
        const char* name;
        RelayContent payload;
        int sender;
        int expectedCurrent;
    };
    const std::vector<Case> cases = {
        {"another player speaks for the current seat", 2, 3, 2},
        {"a seat that is not on turn", 3, 3, 2},
        {"a seat index outside the match", 9, 2, 2},
        {"a text where a seat index belongs", std::string("2"), 2, 2},
        {"the current seat's own player", 2, 2, 3},
    };
    for (const Case& c : cases) {
        relay->Deliver(EnumPhoton::NextPlayerTurn, c.payload, c.sender);
        EXPECT_EQ(screen->currentPlayerIndex, c.expectedCurrent) << c.name;
    }
}

TEST_F(RoomEvents, ChatMessagesShowInTheSendersBubble) {
    relay->Deliver(EnumPhoton::SendChatMessage, std::string("Well; played;R1"), 2);
    EXPECT_EQ(BubbleText("R1"), "Well; played"); // the text may hold ";"
    EXPECT_TRUE(Seat("R1").ChatBubbleText->activeSelf());
    EXPECT_FALSE(Seat("R1").ChatbubbleImage->activeSelf());
    EXPECT_EQ(Seat("R1").ChatBubble->GetComponent<Animator>()->currentState(), "MessageBubbleAnimation");

    relay->Deliver(EnumPhoton::SendChatMessage, std::string("Not me;R1"), 3); // R2 posing as R1
    EXPECT_EQ(BubbleText("R1"), "Well; played");

    relay->Deliver(EnumPhoton::SendChatEmojiMessage, std::string("99;R2"), 3);
    EXPECT_FALSE(Seat("R2").ChatBubbleText->activeSelf());
    EXPECT_TRUE(Seat("R2").ChatbubbleImage->activeSelf());
    EXPECT_EQ(Seat("R2").ChatbubbleImage->GetComponent<Image>()->sprite->name, "emoji-2"); // past the last
    relay->Deliver(EnumPhoton::SendChatEmojiMessage, std::string("1;R2"), 3);
    EXPECT_EQ(Seat("R2").ChatbubbleImage->GetComponent<Image>()->sprite->name, "emoji-1");
    relay->Deliver(EnumPhoton::SendChatEmojiMessage, std::string("-1;R2"), 3);
    EXPECT_EQ(Seat("R2").ChatbubbleImage->GetComponent<Image>()->sprite->name, "emoji-1");
}

TEST_F(RoomEvents, FriendRequestsOpenTheDialogUnlessSwitchedOff) {
    std::vector<std::pair<std::string, std::string>> opened; // name, id
    screen->onFriendRequest = [&](const std::string& name, const std::string& id) {
        opened.push_back({name, id});
    };

    relay->Deliver(EnumPhoton::AddFriend, std::string("R1;Rita;R2"), 2); // aimed at someone else
    relay->Deliver(EnumPhoton::AddFriend, std::string("R1;Rita;L"), 3);  // not sent by R1
    EXPECT_TRUE(opened.empty());
    relay->Deliver(EnumPhoton::AddFriend, std::string("R1;Rita;L"), 2);
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, std::string>>{{"Rita", "R1"}}));

    world.prefs().SetInt("EnableFriendsRequestes", 1);
    relay->Deliver(EnumPhoton::AddFriend, std::string("R1;Rita;L"), 2);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(world.log().Contains("Invitations OFF"));
}

TEST_F(RoomEvents, AddedOpponentNamesOnlyAPlayerOfTheMatch) {
    relay->Deliver(EnumPhoton::AddedOpponent, 1, 9); // nobody of this room
    EXPECT_FALSE(world.log().Contains("Opponent added you as a friend"));
    relay->Deliver(EnumPhoton::AddedOpponent, 1, 2);
    EXPECT_TRUE(world.log().Contains("Opponent added you as a friend: R1"));
}

TEST_F(RoomEvents, FinishedGameRecordsTheSendersOwnSeat) {
    relay->Deliver(EnumPhoton::FinishedGame, std::string("R2"), 2); // R1 announcing R2
    relay->Deliver(EnumPhoton::FinishedGame, std::string("NOBODY"), 2);
    EXPECT_TRUE(screen->playersFinished.empty());
    relay->Deliver(EnumPhoton::FinishedGame, std::string("R1"), 2);
    ASSERT_EQ(screen->playersFinished.size(), 1u);
    EXPECT_EQ(screen->playersFinished[0]->id, "R1");
    EXPECT_EQ(screen->ActivePlayersInRoom, 3);
    EXPECT_FALSE(screen->PanelOf(Seat("R1"))->Active);
}

TEST_F(RoomEvents, TheLocalPlayersEndOfTurnIsAnnounced) {
    relay->Deliver(EnumPhoton::NextPlayerTurn, 2, 2); // R1 -> R2
    relay->Deliver(EnumPhoton::NextPlayerTurn, 3, 3); // R2 -> _BOT0
    const size_t raisedBefore = relay->raised.size();
    screen->SendFinishTurn(); // _BOT0's end: no event, on to L
    EXPECT_EQ(relay->raised.size(), raisedBefore);
    EXPECT_EQ(screen->currentPlayerIndex, 1);
    const size_t before = relay->raised.size();
    screen->SendFinishTurn();
    ASSERT_EQ(relay->raised.size(), before + 1);
    EXPECT_EQ(relay->raised.back().first, static_cast<std::uint8_t>(EnumPhoton::NextPlayerTurn));
    EXPECT_EQ(relay->raised.back().second, RelayContent(1)); // the local seat's index
    EXPECT_EQ(screen->currentPlayerIndex, 2);
}

TEST_F(RoomEvents, ACurrentSeatThatLeavesPassesTheTurnOn) {
    screen->OnPlayerLeftRoom("R1");
    EXPECT_EQ(screen->currentPlayerIndex, 3);
    EXPECT_EQ(screen->ActivePlayersInRoom, 3);
    EXPECT_FALSE(screen->PanelOf(Seat("R1"))->Active);
    screen->OnPlayerLeftRoom("STRANGER"); // only the finish check runs
    EXPECT_EQ(screen->ActivePlayersInRoom, 3);
    EXPECT_FALSE(screen->FinishWindowActive);
}

// Devices hear of a leave at different moments of the turn being played; the seat leaves play
// at its own turn, which every device reaches at the same point of the match.
TEST_F(RoomEvents, ASeatThatLeavesDuringAnothersTurnLeavesPlayWhenItsTurnComes) {
    screen->OnPlayerLeftRoom("R2"); // R1 is on turn
    EXPECT_EQ(screen->ActivePlayersInRoom, 4);
    EXPECT_TRUE(screen->PanelOf(Seat("R2"))->Active);
    relay->Deliver(EnumPhoton::NextPlayerTurn, 2, 2); // R1 -> R2, who has left: on to _BOT0
    EXPECT_EQ(screen->ActivePlayersInRoom, 3);
    EXPECT_FALSE(screen->PanelOf(Seat("R2"))->Active);
    EXPECT_TRUE(screen->PanelOf(Seat("R2"))->leftRoomObject->activeSelf());
    EXPECT_EQ(screen->currentPlayerIndex, 0);
}

TEST_F(RoomEvents, AFinishedPlayerWhoLeavesKeepsThePanelAndTheCount) {
    screen->SetFinishGame("R2", false);
    ASSERT_EQ(screen->ActivePlayersInRoom, 3);
    PlayerAvatarController& panel = *screen->PanelOf(Seat("R2"));
    const Vector3 scale = panel.MainObject->transform().localScale;
    screen->OnPlayerLeftRoom("R2");
    EXPECT_EQ(screen->ActivePlayersInRoom, 3);
    EXPECT_TRUE(panel.finished);
    EXPECT_TRUE(panel.Position->gameObject().activeSelf()); // its place picture stays
    EXPECT_FALSE(panel.leftRoomObject->activeSelf());
    EXPECT_EQ(panel.MainObject->transform().localScale.x, scale.x);
}

TEST_F(RoomEvents, AnotherDevicesFinishHeardFromItsWalkAndItsEventCountsOnce) {
    screen->SetFinishGame("R2", false); // its last walk here
    relay->Deliver(EnumPhoton::FinishedGame, std::string("R2"), 3);
    EXPECT_EQ(screen->ActivePlayersInRoom, 3);
    EXPECT_EQ(screen->playersFinished.size(), 1u);
}

TEST_F(RoomEvents, WhenTheLastOtherHumansLeaveTheLocalPlayerWinsAgainstTheComputerSeat) {
    screen->OnPlayerLeftRoom("R1");
    screen->OnPlayerLeftRoom("R2");
    EXPECT_FALSE(screen->FinishWindowActive); // the computer seat still plays
    screen->SetFinishGame("L", true);
    EXPECT_TRUE(screen->FinishWindowActive);
    ASSERT_EQ(screen->playersFinished.size(), 2u);
    EXPECT_EQ(screen->playersFinished[1]->id, "_BOT0");
}

TEST_F(RoomEvents, TheLocalFinishKeepsTheConnectionInTheBackgroundAndLeavingLeavesTheRoom) {
    screen->SetFinishGame("L", true);
    EXPECT_EQ(room->timeout, 300.0f);
    const auto finished = std::pair<std::uint8_t, RelayContent>{
        static_cast<std::uint8_t>(EnumPhoton::FinishedGame), std::string("L")};
    EXPECT_NE(std::find(relay->raised.begin(), relay->raised.end(), finished), relay->raised.end());
    screen->LeaveGame(true);
    EXPECT_TRUE(room->left);
}

// A human seat missing from the room when the scene starts.
class MissingPlayer : public MatchScreen {};

TEST_F(MissingPlayer, CountsAsReadyAndIsShownAsLeftAtOnce) {
    auto room = std::make_shared<Room>();
    room->nicknames = {"L", "R1"};
    MatchRoom::Install(world, room);
    GameManager::Instance().readyPlayersCount = 2; // L and R1
    Start("L", {"R1", "R2", "_BOT0"}, 100, MyGameType::FourPlayer, std::make_shared<RoomRelay>());
    EXPECT_TRUE(world.log().Contains("Ready players: 4"));
    EXPECT_EQ(screen->requiredToStart, 3);
    EXPECT_EQ(screen->ActivePlayersInRoom, 3);
    EXPECT_FALSE(screen->PanelOf(*screen->playerObjects[screen->GetPlayerPosition("R2")])->Active);
    world.advance(0.2);
    EXPECT_TRUE(screen->AllPlayersReady);
}

} // namespace
} // namespace dc
