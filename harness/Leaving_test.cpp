// Players leaving an online match, over the relay on loopback: the devices that stay see the seat
// leave and play on, and the device that left is safe from events still on their way to it.

#include "account/MyPlayerData.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "harness/LockstepOnLoopback.h"
#include "match/EnumGame.h"
#include "match/EnumPhoton.h"
#include "match/GameManager.h"
#include "match/LudoGameController.h"
#include "match/LudoPawnController.h"
#include "match/PlayerObject.h"
#include "matchscreen/GameGUIController.h"
#include "matchscreen/PlayerAvatarController.h"
#include "online/RelayMatchRoom.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

// A match with one device per seat in which nobody rolls by themselves, so pawns and turns change
// only through what a test sends, moves or leaves.
class Leaving : public LockstepOnLoopback {
protected:
    void Begin(int seats, std::uint64_t seed) {
        LockstepOptions options = Options(seats, seats, MyGameMode::Classic, seed);
        options.automaticPlayers = false;
        match = std::make_unique<LockstepMatch>(options, Services());
        ASSERT_TRUE(match->Start()) << match->error();
        ASSERT_TRUE(match->RunUntilReady()) << match->error();
    }

    GameGUIController& Screen(int device) {
        World::Scope scope(match->world(device));
        return *GameGUIController::Instance();
    }
    // Device 0's view of the turn. The tests read it before anyone leaves, because a device that
    // has left has no match screen to ask.
    int SeatOnTurn() { return Screen(0).currentPlayerIndex; }
    // The pawn as the given device sees it: each world holds its own copy of all seats' pawns.
    LudoPawnController& Pawn(int device, int seat, int pawn) {
        const PlayerObject& player = *match->world(device).singleton<GameManager>().playerObjects[seat];
        return *player.pawns[pawn]->GetComponent<LudoPawnController>();
    }
    void Send(int device, std::uint8_t code, RelayContent content) {
        // Instance() calls resolve to the world in scope, so the event must be raised inside the
        // sender's.
        World::Scope scope(match->world(device));
        match->room(device).RaiseEvent(code, std::move(content));
    }
    // Moves the device's own first pawn on that device alone.
    LudoPawnController& MoveOwnPawn(int device, int steps) {
        World::Scope scope(match->world(device));
        const GameManager& game = GameManager::Instance();
        // The steps go in first: MakeMovePC takes no argument.
        dynamic_cast<LudoGameController*>(game.miniGame)->steps = steps;
        auto& pawn = *game.playerObjects[game.myPlayerIndex]->pawns[0]->GetComponent<LudoPawnController>();
        pawn.MakeMovePC();
        return pawn;
    }
    // Player ids are the same on all devices, unlike object addresses, so they can be compared
    // across worlds.
    std::string IdOf(int device) {
        const GameManager& game = match->world(device).singleton<GameManager>();
        return game.playerObjects[game.myPlayerIndex]->id;
    }

    std::unique_ptr<LockstepMatch> match;
};

TEST_F(Leaving, WhenTheSeatOnTurnLeavesTheOthersMoveTheTurnOnAndSendItsPawnsHome) {
    Begin(4, 5);
    const int leaverSeat = SeatOnTurn();
    const int leaver = match->deviceOfSeat(leaverSeat);
    // The payload reads pawn;seat;steps. A 6 takes pawn 0 out of the yard, from position -1 to 0,
    // so that the leave has something to send home.
    Send(leaver, std::uint8_t(EnumGame::PawnMove), "0;" + std::to_string(leaverSeat) + ";6");
    ASSERT_TRUE(match->Run(3)) << match->error();
    ASSERT_TRUE(match->Leave(leaver)) << match->error();

    auto turnMovedEverywhere = [&] {
        // The leaver is ruled out before Screen is called, since its screen no longer exists and
        // Screen dereferences it.
        for (int d = 0; d < match->devices(); ++d)
            if (d != leaver && Screen(d).currentPlayerIndex == leaverSeat) return false;
        return true;
    };
    ASSERT_TRUE(match->Run(5, turnMovedEverywhere)) << match->error();
    ASSERT_TRUE(match->Run(2)) << match->error(); // the hop back to the yard
    // A device that stayed serves as the reference for whose turn it is now: device 1 when device
    // 0 left, otherwise device 0.
    const int stayer = leaver == 0 ? 1 : 0;
    for (int d = 0; d < match->devices(); ++d) {
        if (d == leaver) continue;
        GameGUIController& screen = Screen(d);
        EXPECT_EQ(screen.ActivePlayersInRoom, 3);
        EXPECT_EQ(screen.currentPlayerIndex, Screen(stayer).currentPlayerIndex);
        const PlayerAvatarController& panel = *screen.PanelOf(*screen.playerObjects[leaverSeat]);
        EXPECT_FALSE(panel.Active);
        EXPECT_TRUE(panel.leftRoomObject->activeSelf());
        EXPECT_EQ(Pawn(d, leaverSeat, 0).currentPosition, -1);
        EXPECT_EQ(Pawn(d, leaverSeat, 0).state, PawnState::Yard);
    }
    // The leaver is skipped here, so this compares the records of the three devices that stayed.
    EXPECT_FALSE(match->Desynced());
}

TEST_F(Leaving, WhenTheOpponentLeavesOnItsOwnTurnTheLastSeatWinsAtOnce) {
    Begin(2, 3);
    const int leaver = match->deviceOfSeat(SeatOnTurn());
    // With two devices numbered 0 and 1, 1 - x is the other one.
    const int winner = 1 - leaver;
    const MyPlayerData& data = *match->world(winner).singleton<GameManager>().myPlayerData;
    // Read once the match is running, with the stake already paid, so the win must add the full
    // prize of 2 * 500 = 1000.
    const int coinsAfterStake = data.GetCoins();
    ASSERT_TRUE(match->Leave(leaver)) << match->error();
    ASSERT_TRUE(match->Run(2, [&] { return Screen(winner).FinishWindowActive; })) << match->error();

    GameGUIController& screen = Screen(winner);
    ASSERT_EQ(screen.playersFinished.size(), 1u);
    EXPECT_EQ(screen.playersFinished[0]->id, IdOf(winner));
    EXPECT_EQ(screen.firstPlacePrize, 2 * 500);
    EXPECT_NE(match->FinishWindow(winner).find("prize1=1000"), std::string::npos)
        << match->FinishWindow(winner);
    EXPECT_EQ(data.GetCoins(), coinsAfterStake + 1000);
}

TEST_F(Leaving, WhenTheOpponentLeavesOnTheOthersTurnTheLastSeatWinsAtOnce) {
    Begin(2, 3);
    // The same match as in the test before, but now the player on turn stays and the waiting one
    // leaves.
    const int winner = match->deviceOfSeat(SeatOnTurn());
    const int leaver = 1 - winner;
    ASSERT_TRUE(match->Leave(leaver)) << match->error();
    ASSERT_TRUE(match->Run(2, [&] { return Screen(winner).FinishWindowActive; })) << match->error();
    EXPECT_EQ(Screen(winner).playersFinished[0]->id, IdOf(winner));
}

// Run under the address sanitizer: an event held for a walk when the player leaves is handed on
// after the match scene is gone, and must not reach into it.
TEST_F(Leaving, AnEventHeldForAWalkArrivesSafelyAfterTheMatchIsLeft) {
    Begin(2, 7);
    const int leaver = 0;
    MoveOwnPawn(leaver, 6);
    ASSERT_TRUE(match->Run(3)) << match->error();
    // No frame has run since the move began, so the pawn is certain to be still walking when the
    // events below arrive.
    ASSERT_EQ(MoveOwnPawn(leaver, 5).state, PawnState::Walking);
    const int otherSeat = 1 - match->world(leaver).singleton<GameManager>().myPlayerIndex;
    Send(1, std::uint8_t(EnumGame::PawnMove), "0;" + std::to_string(otherSeat) + ";6");
    Send(1, std::uint8_t(EnumPhoton::NextPlayerTurn), otherSeat);
    // Leave first waits for both events to arrive, and does so without running frames. The walk is
    // therefore still unfinished, and the events still held, when the scene goes.
    ASSERT_TRUE(match->Leave(leaver)) << match->error();
    // Only the leaver's world is ticked, giving the held events their chance to be handed on.
    for (int frame = 0; frame < 30; ++frame) {
        World::Scope scope(match->world(leaver));
        match->world(leaver).tick();
    }
    World::Scope scope(match->world(leaver));
    EXPECT_EQ(GameGUIController::Instance(), nullptr);
    EXPECT_EQ(GameManager::Instance().miniGame, nullptr);
}

} // namespace
} // namespace dc
