// The in-match events as a device receives them from the other players of its room, over the
// relay on loopback: four devices in the match scene of a Master match, nobody rolling by
// themselves, the events raised by hand on the device of the player they claim to come from.

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "harness/LockstepOnLoopback.h"
#include "match/EnumGame.h"
#include "match/EnumPhoton.h"
#include "match/GameDiceController.h"
#include "match/GameManager.h"
#include "match/LudoGameController.h"
#include "match/LudoPawnController.h"
#include "match/PlayerObject.h"
#include "matchscreen/GameGUIController.h"
#include "matchscreen/UpdatePlayerTimer.h"
#include "online/RelayMatchRoom.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace dc {
namespace {

class InMatchEvents : public LockstepOnLoopback {
protected:
    void SetUp() override {
        LockstepOptions options = Options(4, 4, MyGameMode::Master, 11);
        options.automaticPlayers = false;
        match = std::make_unique<LockstepMatch>(options, Services());
        ASSERT_TRUE(match->Start()) << match->error();
        ASSERT_TRUE(match->RunUntilReady()) << match->error();
    }

    // Raised on the device of the player of seat `fromSeat` (all four seats are humans').
    void Send(int fromSeat, EnumGame code, RelayContent content) {
        Send(fromSeat, std::uint8_t(code), std::move(content));
    }
    void Send(int fromSeat, std::uint8_t code, RelayContent content) {
        const int device = match->deviceOfSeat(fromSeat);
        World::Scope scope(match->world(device));
        match->room(device).RaiseEvent(code, content);
    }
    // The device that plays seat 0, whose board the tests look at.
    World& Seat0World() { return match->world(match->deviceOfSeat(0)); }
    void Run(double seconds = 3) { ASSERT_TRUE(match->Run(seconds)) << match->error(); }

    GameManager& Game() { return Seat0World().singleton<GameManager>(); }
    LudoPawnController& Pawn(int seat, int pawn) {
        return *Game().playerObjects[seat]->pawns[pawn]->GetComponent<LudoPawnController>();
    }
    GameDiceController& Dice(int seat) {
        return *Game().playerObjects[seat]->dice->GetComponent<GameDiceController>();
    }
    int Dropped() {
        int lines = 0;
        for (const LogLine& line : Seat0World().log().capture())
            lines += line.text.rfind("Dropped ", 0) == 0;
        return lines;
    }
    // Seat 0's device moves one of its own pawns by itself, without telling anyone.
    PawnState MoveOwnPawn(int pawn, int steps) {
        World::Scope scope(Seat0World());
        dynamic_cast<LudoGameController*>(Game().miniGame)->steps = steps;
        Pawn(0, pawn).MakeMovePC();
        return Pawn(0, pawn).state;
    }

    std::unique_ptr<LockstepMatch> match;
};

TEST_F(InMatchEvents, ADiceRollPlaysTheRollOnTheNamedSeatsDice) {
    const int onTurn = [&] {
        World::Scope scope(Seat0World());
        return GameGUIController::Instance()->currentPlayerIndex;
    }();
    ASSERT_GE(onTurn, 0);
    Send(2, EnumGame::DiceRoll, "4;2");
    Run(0.1);
    EXPECT_TRUE(Game().playerObjects[onTurn]->timer->GetComponent<UpdatePlayerTimer>()->paused);
    EXPECT_FALSE(Dice(2).diceValueObject->activeSelf()); // still rolling
    Run(1);
    EXPECT_EQ(Dice(2).steps, 4);
    EXPECT_TRUE(Dice(2).diceValueObject->activeSelf());
    for (int pawn = 0; pawn < 4; ++pawn)
        EXPECT_FALSE(Pawn(2, pawn).highlight->activeSelf()); // nothing is offered on this device
}

TEST_F(InMatchEvents, APawnMoveBringsAYardPawnOutAndMovesAJointAsOne) {
    Send(1, EnumGame::PawnMove, "0;1;6");
    Run();
    EXPECT_EQ(Pawn(1, 0).currentPosition, 0);

    // Two pawns of seat 3 out and onto entry 1 one after the other make a joint there.
    for (const char* move : {"2;3;6", "3;3;6", "2;3;1", "3;3;1"}) {
        Send(3, EnumGame::PawnMove, move);
        Run();
    }
    ASSERT_TRUE(Pawn(3, 2).inJoint());
    ASSERT_EQ(Pawn(3, 2).pawnInJoint, &Pawn(3, 3));
    // The value as rolled: the receiver halves it for the joint.
    Send(3, EnumGame::PawnMove, "2;3;4");
    Run();
    EXPECT_EQ(Pawn(3, 2).currentPosition, 3);
    EXPECT_EQ(Pawn(3, 3).currentPosition, 3);
}

TEST_F(InMatchEvents, AMoveThatCapturesThisDevicesPawnSendsItHomeHereWithoutAnotherEvent) {
    for (int steps : {6, 6, 6, 3}) { // out, then to T15 (not protected; seat 1 starts at T13)
        MoveOwnPawn(0, steps);
        Run();
    }
    ASSERT_EQ(Pawn(0, 0).currentPosition, 15);
    const auto raised = match->room(match->deviceOfSeat(0)).raised();
    Send(1, EnumGame::PawnMove, "1;1;6");
    Run();
    Send(1, EnumGame::PawnMove, "1;1;2");
    Run();
    EXPECT_EQ(Pawn(1, 1).currentPosition, 2);
    EXPECT_EQ(Pawn(0, 0).currentPosition, -1);
    EXPECT_EQ(Pawn(0, 0).state, PawnState::Yard);
    EXPECT_EQ(match->room(match->deviceOfSeat(0)).raised(), raised);
}

TEST_F(InMatchEvents, WhileAWalkPlaysTheBoardsEventsWaitButChatPassesThem) {
    MoveOwnPawn(0, 6);
    Run();
    MoveOwnPawn(0, 5);
    const std::string seat1 = Game().playerObjects[1]->id;
    Send(1, EnumGame::PawnMove, "0;1;6");
    Send(1, std::uint8_t(EnumPhoton::SendChatMessage), "hello;" + seat1);
    Run(0.1);
    ASSERT_EQ(Pawn(0, 0).state, PawnState::Walking);
    EXPECT_TRUE(Game().playerObjects[1]->ChatBubbleText->activeSelf());
    EXPECT_EQ(Pawn(1, 0).currentPosition, -1); // the move waits for the walk
    Run();
    EXPECT_EQ(Pawn(1, 0).currentPosition, 0);
}

// The move was the seat's player's when it arrived; that player leaving the room while the move
// still waits for the walk here does not make it a stranger's.
TEST_F(InMatchEvents, AMoveHeldForAWalkCountsWhenItsPlayerLeavesTheRoomMeanwhile) {
    MoveOwnPawn(0, 6);
    Run();
    ASSERT_EQ(MoveOwnPawn(0, 5), PawnState::Walking);
    Send(1, EnumGame::PawnMove, "0;1;6");
    const int before = Dropped();
    ASSERT_TRUE(match->Leave(match->deviceOfSeat(1))) << match->error();
    Run();
    EXPECT_EQ(Dropped(), before);
    const std::vector<std::string>& record = match->RawRecord(match->deviceOfSeat(0));
    const auto has = [&](const std::string& text) {
        return std::find_if(record.begin(), record.end(),
                            [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    const auto move = has(R"("e":"move","seat":1)"), left = has(R"("e":"left","seat":1)");
    ASSERT_NE(move, record.end());
    EXPECT_LT(move, left);
}

TEST_F(InMatchEvents, EventsForASeatFromAnotherSeatsPlayerAndMalformedPayloadsAreDroppedWithALogLine) {
    const std::string seat1 = Game().playerObjects[1]->id;
    struct Case {
        std::uint8_t code;
        RelayContent content;
        int from;
    };
    const std::vector<Case> cases = {
        {51, "0;1;6", 2}, // seat 1's move from seat 2's player
        {50, "4;1", 3},
        {52, "1;0", 2},
        {51, "0;1", 1},
        {51, "x;1;6", 1},
        {51, "0;9;6", 1},
        {51, "7;1;6", 1},
        {51, "-1;1;6", 1},
        {51, "0;1;9", 1},
        {51, "0;1;6;1", 1},
        {51, "", 1},
        {51, 5, 1},
        {50, "4", 1},
        {50, "9;1", 1},
        {50, "4;-1", 1},
        {52, "1", 1},
        {52, "1;-4", 1},
        {53, "1;2", 1},
        {172, "abc", 1},
        {172, 9, 1},
        {175, "no separator", 1},
        {176, "-3;" + seat1, 1},
        {176, "x;" + seat1, 1},
        {177, "a;b", 1},
        {178, 3, 1},
    };
    for (const Case& c : cases) {
        const int before = Dropped();
        Send(c.from, c.code, c.content);
        Run(0.1);
        EXPECT_EQ(Dropped(), before + 1) << int(c.code) << " from seat " << c.from;
    }
    Run();
    for (int pawn = 0; pawn < 4; ++pawn)
        EXPECT_EQ(Pawn(1, pawn).currentPosition, -1);
    EXPECT_FALSE(Dice(1).diceAnim->activeSelf());
}

} // namespace
} // namespace dc

namespace dc {
namespace {

// A device that is behind: it still plays a computer seat's turn when the next human's roll
// arrives from the device that is already past it.
using ComputerSeatTurn = LockstepOnLoopback;

// Where a line starting with `text` first appears in the world's captured log; -1 when nowhere.
int LogIndex(World& world, const std::string& text) {
    const auto& lines = world.log().capture();
    for (size_t index = 0; index < lines.size(); ++index)
        if (lines[index].text.rfind(text, 0) == 0) return int(index);
    return -1;
}

// The human's finish raised behind its roll (as its device raises them) does not pass the roll
// held for the computer seat's turn: otherwise this device would record the finish first.
TEST_F(ComputerSeatTurn, AHumansRollArrivingDuringAComputerSeatsTurnWaitsForThatTurnToEnd) {
    LockstepOptions options = Options(4, 2, MyGameMode::Classic, 21);
    options.automaticPlayers = false;
    LockstepMatch match(options, Services());
    ASSERT_TRUE(match.Start()) << match.error();
    auto current = [&]() -> const PlayerObject& {
        World::Scope scope(match.world(0));
        const GameGUIController& screen = *GameGUIController::Instance();
        return *screen.playerObjects[screen.currentPlayerIndex];
    };
    ASSERT_TRUE(match.RunUntilReady()) << match.error();
    ASSERT_TRUE(match.Run(120, [&] { return current().isBot; })) << match.error();
    const GameManager& game = match.world(0).singleton<GameManager>();
    int secondDevicesSeat = 0;
    while (game.playerObjects[secondDevicesSeat]->isBot || secondDevicesSeat == game.myPlayerIndex)
        ++secondDevicesSeat;
    {
        World::Scope scope(match.world(1));
        match.room(1).RaiseEvent(std::uint8_t(EnumGame::DiceRoll), "4;" + std::to_string(secondDevicesSeat));
        match.room(1).RaiseEvent(std::uint8_t(EnumPhoton::FinishedGame),
                                 game.playerObjects[secondDevicesSeat]->id);
    }
    ASSERT_TRUE(match.Run(0.2));
    EXPECT_FALSE(match.world(0).log().Contains("Received event Ludo: 50"));
    EXPECT_FALSE(match.world(0).log().Contains("SET FINISH"));
    ASSERT_TRUE(match.Run(120, [&] { return !current().isBot; })) << match.error();
    ASSERT_TRUE(match.Run(3));
    const int roll = LogIndex(match.world(0), "Received event Ludo: 50");
    ASSERT_GE(roll, 0);
    EXPECT_GT(LogIndex(match.world(0), "SET FINISH"), roll);
}

} // namespace
} // namespace dc
