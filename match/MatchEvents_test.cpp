// The in-match events on one device: what a local roll and move raise, and how events of other
// players are applied.

#include "engine/core/GameObject.h"
#include "match/EnumGame.h"
#include "match/GameDiceController.h"
#include "match/LudoGameController.h"
#include "match/LudoPathObjectController.h"
#include "match/LudoPawnController.h"
#include "match/MatchRecorder.h"
#include "match/PlayerObject.h"
#include "match/TestRoomRelay.h"
#include "match/TestTable.h"

#include <gtest/gtest.h>
#include <map>

namespace dc {
namespace {

// Sender 1 is seat 0's player, sender 2 seat 1's.
std::shared_ptr<TestRoomRelay> MakeRoom() {
    return std::make_shared<TestRoomRelay>(std::map<int, std::string>{{1, "S0"}, {2, "S1"}});
}

TEST(MatchEvents, ALocalRollAndMoveRaiseDiceRollAndPawnMove) {
    auto relay = MakeRoom();
    TestTable table(MyGameMode::Master, {{}, {}}, "", relay);
    table.StartTurn(0);
    table.PlaceJoint(0, 0, 1, 10);
    table.Dice(0).RollDice();
    ASSERT_EQ(relay->raised.size(), 1u);
    EXPECT_EQ(relay->raised[0].first, std::uint8_t(EnumGame::DiceRoll));
    EXPECT_EQ(relay->raised[0].second, RelayContent(std::to_string(table.Dice(0).steps) + ";0"));

    table.Board().steps = 4;
    table.Pawn(0, 1).MakeMove();
    ASSERT_EQ(relay->raised.size(), 2u);
    // The joint's value goes out as rolled; every receiver halves it.
    EXPECT_EQ(relay->raised[1],
              (std::pair<std::uint8_t, RelayContent>{std::uint8_t(EnumGame::PawnMove), "1;0;4"}));
}

TEST(MatchEvents, EventsOfTheSeatsOwnPlayerAreAppliedOthersDropped) {
    auto relay = MakeRoom();
    TestTable table(MyGameMode::Master, {{}, {}}, "", relay);
    table.StartTurn(1);
    table.PlaceJointOnTrack(1, 2, 3, 30);

    relay->Deliver(EnumGame::PawnMove, "0;1;6", 1); // seat 1's move from seat 0's player
    relay->Deliver(EnumGame::PawnMove, "0;1;x", 2); // malformed
    relay->Deliver(EnumGame::PawnMove, "0;7;6", 2); // no such seat
    table.Run();
    EXPECT_EQ(table.Position(1, 0), -1);

    relay->Deliver(EnumGame::PawnMove, "0;1;6", 2);
    relay->Deliver(EnumGame::PawnMove, "2;1;4", 2);
    table.Run();
    EXPECT_EQ(table.Position(1, 0), 0);
    EXPECT_EQ(table.Position(1, 2), table.Position(1, 3));
    EXPECT_EQ(table.TrackOf(1, table.Position(1, 2)), 32);
    // A remote player's move neither ends the turn nor opens a dice here.
    EXPECT_EQ(table.screen->finishTurns, 0);

    const int pauses = table.screen->pauses;
    relay->Deliver(EnumGame::DiceRoll, "4;1", 2);
    EXPECT_EQ(table.screen->pauses, pauses + 1);
    table.Run(1.0f);
    EXPECT_EQ(table.Dice(1).steps, 4);
    EXPECT_TRUE(table.Dice(1).diceValueObject->activeSelf());
    EXPECT_FALSE(table.Pawn(1, 1).highlight->activeSelf());

    relay->Deliver(EnumGame::PawnRemove, "1;0", 2);
    table.Run();
    EXPECT_EQ(table.Position(1, 0), -1);
    EXPECT_TRUE(table.world.log().Contains("Received event Ludo: 52"));

    // A room event is only logged here; the match screen handles it.
    for (auto& [id, handler] : relay->handlers)
        handler(172, 1, 2);
    EXPECT_TRUE(table.world.log().Contains("Received event Ludo: 172"));
    EXPECT_EQ(table.screen->finishTurns, 0);
}

TEST(MatchEvents, AMoveArrivingWhileThePawnWalksTakesOverFromWhereItIs) {
    auto relay = MakeRoom();
    TestTable table(MyGameMode::Classic, {{}, {}}, "", relay);
    table.StartTurn(1);
    table.Place(1, 0, 50);
    relay->Deliver(EnumGame::PawnMove, "0;1;6", 2);
    table.Run(0.5f); // second hop under way, at 52
    relay->Deliver(EnumGame::PawnMove, "0;1;6", 2);
    table.Run();
    // Not checked again, but never past home, and standing on one square only.
    EXPECT_EQ(table.Position(1, 0), 56);
    int listed = 0;
    for (const LudoPathObjectController* square : table.board.squares)
        listed += int(std::count(square->pawns.begin(), square->pawns.end(), &table.Pawn(1, 0)));
    EXPECT_EQ(listed, 1);
}

TEST(MatchEvents, TheRecordFollowsWhatTheComponentsDo) {
    TestTable table(MyGameMode::Master, {{}, {}});
    std::vector<std::string> lines;
    MatchRecorder::Instance().SetSink([&](std::string_view line) { lines.emplace_back(line); });
    table.StartTurn(0);
    table.Place(0, 0, 10);
    table.Place(0, 1, 12);
    table.PlaceOnTrack(1, 0, 12);
    table.ShowRoll(2); // both pawns may move: the tap decides
    table.Pawn(0, 0).MakeMove();
    table.Run();
    table.Board().steps = 2;
    table.Pawn(0, 1).MakeMove(); // the new joint walks one square onto the start square T13
    table.Run();
    table.Seat(0).canEnterHome = true;
    table.Place(0, 2, 54);
    table.Board().steps = 2;
    table.Pawn(0, 2).MakeMove();
    table.Run();
    const std::vector<std::string> expected = {
        R"({"m":-1,"e":"roll","seat":0,"value":2})",
        R"({"m":-1,"e":"move","seat":0,"pawn":0,"steps":2,"from":10,"to":12,"partner":null})",
        R"({"m":-1,"e":"capture","seat":0,"pawn":0,"victim_seat":1,"victim_pawn":0,"pos":12})",
        R"({"m":-1,"e":"joint","seat":0,"pawns":[0,1],"pos":12})",
        R"({"m":-1,"e":"move","seat":0,"pawn":1,"steps":2,"from":12,"to":13,"partner":0})",
        R"({"m":-1,"e":"split","seat":0,"pawns":[0,1],"pos":13})",
        R"({"m":-1,"e":"move","seat":0,"pawn":2,"steps":2,"from":54,"to":56,"partner":null})",
        R"({"m":-1,"e":"home","seat":0,"pawn":2})",
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace dc
