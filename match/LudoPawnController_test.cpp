/*
 * Sets up pawns on a simulated table, lets moves play out and checks what the rules and the walk
 * leave behind. Pawns are placed by path entry or by track square; then a roll is shown, or the
 * steps are set and a pawn is told to move, and running the table's clock completes the tweens.
 * Positions, joints, seat counters and the screen's turn counters are read only after that. Two
 * table-driven tests cover who may move and what an arrival captures, the rest joints, home,
 * layout and timing. Each case gets a new table, so no state carries over.
 */
#include "engine/core/GameObject.h"
#include "match/GameDiceController.h"
#include "match/LudoGameController.h"
#include "match/LudoPathObjectController.h"
#include "match/LudoPawnController.h"
#include "match/PlayerObject.h"
#include "match/TestTable.h"

#include <cmath>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vector>

namespace dc {
namespace {

using Setup = std::function<void(TestTable&)>;

// Seat 0 (slot 0, path entry = track square) checks pawn 0 against one roll; seat 1 sits in
// slot 2, so its pawns are placed by track square.
struct CanMoveCase {
    const char* name;
    MyGameMode mode;
    // Runs on the new table before the check. Pawns it does not place are still in the yard.
    Setup setup;
    int roll;
    // The expected answer, and equally the expected state of the pawn's highlight.
    bool movable;
};

const Setup kNothing = [](TestTable&) {};

TEST(LudoPawnController, CheckIfCanMoveAppliesTheRulesInOrder) {
    // Entry 51 is the first of the home stretch and 56 is home. So from 48 a roll of 2 stops on
    // 50, still on the open track, while a 3 reaches 51 and needs the capture condition. From 53 a
    // 3 lands on 56 exactly, and a 4 would need an entry 57 that does not exist.
    const CanMoveCase cases[] = {
        {"yard pawn enters on a six", MyGameMode::Classic, kNothing, 6, true},
        {"yard pawn stays on a five", MyGameMode::Classic, kNothing, 5, false},
        {"yard pawn enters an occupied start square", MyGameMode::Master,
         [](TestTable& t) {
             // The start square holds a joint of the pawn's own seat and an opponent, yet entering
             // on a six is still allowed.
             t.PlaceJoint(0, 1, 2, 0);
             t.PlaceOnTrack(1, 0, 0);
         },
         6, true},
        {"joint does not move on an odd value", MyGameMode::Master,
         [](TestTable& t) { t.PlaceJoint(0, 0, 1, 10); }, 3, false},
        {"joint moves on an even value", MyGameMode::Master, [](TestTable& t) { t.PlaceJoint(0, 0, 1, 10); },
         4, true},
        {"single pawn may not land on an opponent's joint", MyGameMode::Master,
         [](TestTable& t) {
             // 10 + 2 = 12 is the joint's own square, so this is the landing rule and not the
             // passing one.
             t.Place(0, 0, 10);
             t.PlaceJointOnTrack(1, 0, 1, 12);
         },
         2, false},
        {"single pawn may not pass an opponent's joint", MyGameMode::Master,
         [](TestTable& t) {
             // 10 + 4 = 14 lies beyond the joint on 12, so the target square is free and only the
             // way there is blocked.
             t.Place(0, 0, 10);
             t.PlaceJointOnTrack(1, 0, 1, 12);
         },
         4, false},
        {"single pawn may not pass its own joint", MyGameMode::Master,
         [](TestTable& t) {
             // 10 + 5 = 15. A joint blocks single pawns of its own seat as well.
             t.Place(0, 0, 10);
             t.PlaceJoint(0, 1, 2, 12);
         },
         5, false},
        {"joint may land on an opponent's joint", MyGameMode::Master,
         [](TestTable& t) {
             // A joint walks half the roll: 4 gives two squares, 10 to 12, exactly onto the other
             // joint.
             t.PlaceJoint(0, 0, 1, 10);
             t.PlaceJointOnTrack(1, 0, 1, 12);
         },
         4, true},
        {"joint may not land on its own seat's joint", MyGameMode::Master,
         [](TestTable& t) {
             // The same two squares as in the case above, but the joint on 12 belongs to the
             // moving seat.
             t.PlaceJoint(0, 0, 1, 10);
             t.PlaceJoint(0, 2, 3, 12);
         },
         4, false},
        {"joint may not pass an opponent's joint", MyGameMode::Master,
         [](TestTable& t) {
             // The target is again 12, but the opposing joint now stands on 11, in between.
             t.PlaceJoint(0, 0, 1, 10);
             t.PlaceJointOnTrack(1, 0, 1, 11);
         },
         4, false},
        {"two Classic pawns of one seat are no blockade", MyGameMode::Classic,
         [](TestTable& t) {
             // 10 + 4 = 14 passes the pair on 12. The two are placed one by one and not as a
             // joint, so they block nothing.
             t.Place(0, 0, 10);
             t.PlaceOnTrack(1, 0, 12);
             t.PlaceOnTrack(1, 1, 12);
         },
         4, true},
        {"home stretch refused before the first capture", MyGameMode::Master,
         [](TestTable& t) { t.Place(0, 0, 48); }, 3, false},
        {"the square before the home stretch is free", MyGameMode::Master,
         [](TestTable& t) { t.Place(0, 0, 48); }, 2, true},
        {"home stretch allowed after a capture", MyGameMode::Quick,
         [](TestTable& t) {
             // With this flag set, 48 + 3 = 51 may be entered.
             t.Place(0, 0, 48);
             t.Seat(0).canEnterHome = true;
         },
         3, true},
        {"Classic has no home-entry condition", MyGameMode::Classic, [](TestTable& t) { t.Place(0, 0, 48); },
         3, true},
        {"exact count reaches home", MyGameMode::Classic, [](TestTable& t) { t.Place(0, 0, 53); }, 3, true},
        {"overshooting home is refused", MyGameMode::Classic, [](TestTable& t) { t.Place(0, 0, 53); }, 4,
         false},
        {"a pawn at home never moves", MyGameMode::Classic, [](TestTable& t) { t.Place(0, 0, 56); }, 1,
         false},
    };
    // A refused check leaves the highlight as it was, so the expectation of a dark pawn holds only
    // on a table where no earlier case has lit it.
    for (const CanMoveCase& c : cases) {
        TestTable table(c.mode);
        c.setup(table);
        LudoPawnController& pawn = table.Pawn(0, 0);
        EXPECT_EQ(pawn.CheckIfCanMove(c.roll), c.movable) << c.name;
        // A yes highlights the local player's pawn; a no leaves it dark.
        EXPECT_EQ(pawn.highlight->activeSelf(), c.movable) << c.name;
    }
}

// One roll of the seat on turn, shown as at the end of the dice animation, then the move plays.
struct ArrivalCase {
    const char* name;
    MyGameMode mode;
    int seats;
    Setup setup;
    int roll;
    // Positions are entries of the pawn's own path, and -1 is the yard. Seat 1 starts 26 squares
    // further round the 52-square track, so on track square 14 it is at entry 40: 40 + 26 = 66,
    // less 52 is 14.
    std::vector<std::array<int, 3>> expected; // seat, pawn, position afterwards
    bool anotherRoll;
};

TEST(LudoPawnController, ArrivalCapturesByTheRulesOfTheMode) {
    const ArrivalCase cases[] = {
        {"lone opponent is captured",
         MyGameMode::Classic,
         2,
         [](TestTable& t) {
             t.Place(0, 0, 10);
             t.PlaceOnTrack(1, 0, 14);
         },
         4,
         {{0, 0, 14}, {1, 0, -1}},
         true},
        {"two Classic pawns of one seat share the square with the arrival",
         MyGameMode::Classic,
         2,
         [](TestTable& t) {
             // Both opponents stay at entry 40, and without a capture the turn passes on.
             t.Place(0, 0, 10);
             t.PlaceOnTrack(1, 0, 14);
             t.PlaceOnTrack(1, 1, 14);
         },
         4,
         {{0, 0, 14}, {1, 0, 40}, {1, 1, 40}},
         false},
        {"Master captures every opponent pawn on the square",
         MyGameMode::Master,
         4,
         [](TestTable& t) {
             // One arrival sends back four pawns of three seats, including the two that seat 3 has
             // on the square.
             t.Place(0, 0, 10);
             t.PlaceOnTrack(1, 0, 14);
             t.PlaceOnTrack(2, 0, 14);
             t.PlaceOnTrack(3, 0, 14);
             t.PlaceOnTrack(3, 1, 14);
         },
         4,
         {{0, 0, 14}, {1, 0, -1}, {2, 0, -1}, {3, 0, -1}, {3, 1, -1}},
         true},
        {"nothing is captured on a star",
         MyGameMode::Classic,
         2,
         [](TestTable& t) {
             // 4 + 4 = 8 is a star. The opponent keeps its entry 34, which is the same square: 34
             // + 26 = 60, less 52 is 8.
             t.Place(0, 0, 4);
             t.PlaceOnTrack(1, 0, 8);
         },
         4,
         {{0, 0, 8}, {1, 0, 34}},
         false},
        {"entry on a six does not capture on the protected start",
         MyGameMode::Classic,
         2,
         [](TestTable& t) { t.PlaceOnTrack(1, 0, 0); },
         6,
         {{0, 0, 0}, {1, 0, 26}},
         true},
        {"joint captures the opponent's joint it lands on",
         MyGameMode::Master,
         2,
         [](TestTable& t) {
             // A roll of 4 moves the joint two squares to 12. Both partners must end there, and
             // both victims in the yard.
             t.PlaceJoint(0, 0, 1, 10);
             t.PlaceJointOnTrack(1, 0, 1, 12);
         },
         4,
         {{0, 0, 12}, {0, 1, 12}, {1, 0, -1}, {1, 1, -1}},
         true},
        {"exact count brings a pawn home and gives another roll",
         MyGameMode::Classic,
         2,
         [](TestTable& t) { t.Place(0, 0, 53); },
         3,
         {{0, 0, 56}},
         true},
    };
    for (const ArrivalCase& c : cases) {
        std::vector<TableSeat> seats(size_t(c.seats));
        TestTable table(c.mode, seats);
        // The setup must come before the loop below, which fills up only the pawns that are still
        // in the yard.
        c.setup(table);
        // One candidate (pawn 0, or one joint) makes the move automatic; on a six the other yard
        // pawns are put home so that they are no candidates.
        for (int pawn = 1; pawn < 4; ++pawn)
            if (table.Position(0, pawn) < 0 && c.roll == 6) table.Place(0, pawn, 56);
        table.ShowRoll(c.roll);
        table.Run();
        // In these rows a six, a capture or a pawn reaching home earns another roll; the rows
        // without one of them end the turn.
        EXPECT_EQ(table.Board().nextShotPossible, c.anotherRoll) << c.name;
        for (auto [seat, pawn, position] : c.expected)
            EXPECT_EQ(table.Position(seat, pawn), position)
                << c.name << ": seat " << seat << " pawn " << pawn;
        // Another roll opens the dice again; otherwise the turn ends once.
        EXPECT_EQ(table.screen->finishTurns, c.anotherRoll ? 0 : 1) << c.name;
    }
}

} // namespace
} // namespace dc

namespace dc {
namespace {

// Both partners arrive on the star, but the arrival may be processed only once: a second pass
// would end the turn twice or open the dice twice.
TEST(LudoPawnController, JointOnAProtectedSquareSplitsAndEndsTheMoveOnce) {
    // Either partner may be the one whose move is started; the other one then walks first.
    for (int moved : {0, 1}) {
        TestTable table(MyGameMode::Master);
        table.PlaceJoint(0, 0, 1, 5);
        table.Board().steps = 6; // three squares, onto the star at 8
        table.Pawn(0, moved).MakeMove();
        table.Run();
        for (int pawn : {0, 1}) {
            EXPECT_EQ(table.Position(0, pawn), 8) << moved;
            EXPECT_FALSE(table.Pawn(0, pawn).inJoint()) << moved;
            EXPECT_TRUE(table.Pawn(0, pawn).pawnTop->activeSelf()) << moved;
        }
        EXPECT_EQ(table.screen->finishTurns, 1) << moved;
    }
    // With another roll due, the dice opens exactly once.
    TestTable table(MyGameMode::Master);
    table.StartTurn(0);
    // The joint is the only candidate once pawns 2 and 3 are home, so the roll of 6 moves it
    // without a tap.
    table.PlaceJoint(0, 0, 1, 5);
    for (int pawn = 2; pawn < 4; ++pawn)
        table.Place(0, pawn, 56);
    // Taken after the turn has started, so that only the opening caused by this roll is counted.
    const int opened = table.screen->myTurnSounds;
    table.ShowRoll(6);
    table.Run();
    EXPECT_EQ(table.Position(0, 0), 8);
    EXPECT_EQ(table.screen->myTurnSounds, opened + 1);
    EXPECT_EQ(table.screen->finishTurns, 0);
}

// 53 plus half of 6 is 56, so one move brings two pawns home. The count must go from 2 to 4
// whichever partner is moved, and the seat's game must finish once.
TEST(LudoPawnController, JointArrivingHomeCountsBothPawns) {
    for (int moved : {0, 1}) {
        TestTable table(MyGameMode::Master);
        table.Seat(0).canEnterHome = true;
        table.PlaceJoint(0, 0, 1, 53);
        table.Place(0, 2, 56);
        table.Place(0, 3, 56);
        // The two pawns placed at home above are counted here by hand, since they did not arrive
        // by a move.
        table.Seat(0).finishedPawns = 2;
        table.Board().steps = 6;
        table.Pawn(0, moved).MakeMove();
        table.Run();
        EXPECT_EQ(table.Seat(0).finishedPawns, 4) << moved;
        EXPECT_EQ(table.screen->finishedGames, 1) << moved;
        // A finished game is reported in place of the end of the turn, not in addition to it.
        EXPECT_EQ(table.screen->finishTurns, 0) << moved;
    }
}

// 10 + 2 = 12 brings pawn 0 onto pawn 1. In Master the links must point both ways and the arriving
// pawn is the main one; in Classic both stay single.
TEST(LudoPawnController, PawnsOfTheSameSeatFormAJointOnlyInMaster) {
    for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master}) {
        TestTable table(mode);
        table.Place(0, 0, 10);
        table.Place(0, 1, 12);
        table.Board().steps = 2;
        table.Pawn(0, 0).MakeMove();
        table.Run();
        const bool joint = mode == MyGameMode::Master;
        EXPECT_EQ(table.Pawn(0, 0).pawnInJoint, joint ? &table.Pawn(0, 1) : nullptr);
        EXPECT_EQ(table.Pawn(0, 0).mainInJoint, joint);
        EXPECT_EQ(table.Pawn(0, 1).pawnInJoint, joint ? &table.Pawn(0, 0) : nullptr);
        EXPECT_EQ(table.Pawn(0, 1).pawnTopMultiple->activeSelf(), joint);
    }
}

TEST(LudoPawnController, AnArrivalJoinsASinglePawnNeverAPartnerOfAnotherJoint) {
    // A joint that arrived on the seat's single pawn leaves three pawns, the first one single.
    TestTable table(MyGameMode::Master);
    // Pawn 0 is single on 20 beside the joint of 1 and 2. Pawn 3 arrives from 17 with a 3 and must
    // pair with 0, leaving the existing joint's links intact.
    table.Place(0, 0, 20);
    table.PlaceJoint(0, 1, 2, 20);
    table.Place(0, 3, 17);
    table.Board().steps = 3;
    table.Pawn(0, 3).MakeMove();
    table.Run();
    EXPECT_EQ(table.Pawn(0, 3).pawnInJoint, &table.Pawn(0, 0));
    EXPECT_EQ(table.Pawn(0, 0).pawnInJoint, &table.Pawn(0, 3));
    EXPECT_EQ(table.Pawn(0, 1).pawnInJoint, &table.Pawn(0, 2));
    EXPECT_EQ(table.Pawn(0, 2).pawnInJoint, &table.Pawn(0, 1));
}

TEST(LudoPawnController, TheFirstCaptureLiftsTheHomeLock) {
    TestTable table(MyGameMode::Master);
    table.Place(0, 0, 10);
    table.PlaceOnTrack(1, 0, 14);
    ASSERT_TRUE(table.Seat(0).homeLockObjects->activeSelf());
    // No dice shows 45, but the check takes the number as it is. Entry 55 is short of home at 56,
    // so the missing capture is what refuses it.
    EXPECT_FALSE(table.Pawn(0, 0).CheckIfCanMove(45)); // 55: inside the home stretch
    table.ShowRoll(4);
    table.Run();
    EXPECT_TRUE(table.Seat(0).canEnterHome);
    EXPECT_FALSE(table.Seat(0).homeLockObjects->activeSelf());
    // The capture unlocks the seat that made it; the victim's seat stays locked.
    EXPECT_TRUE(table.Seat(1).homeLockObjects->activeSelf());
}

// 54 + 2 = 56. The other three pawns are still in the yard, yet the game is over for this seat,
// and no end of turn is reported besides.
TEST(LudoPawnController, QuickEndsTheSeatsGameWithItsFirstPawnHome) {
    TestTable table(MyGameMode::Quick);
    table.Seat(0).canEnterHome = true;
    table.Place(0, 0, 54);
    table.ShowRoll(2);
    table.Run();
    EXPECT_EQ(table.screen->finishedGames, 1);
    EXPECT_EQ(table.screen->finishTurns, 0);
}

TEST(LudoPawnController, FourPawnsOnOneSquareAreSpreadWithTheLocalPlayersOnTop) {
    TestTable table(MyGameMode::Classic, {{}, {}, {}, {}});
    table.board.squares[20]->transform().anchoredPosition = {100, 50};
    table.Place(0, 0, 20);
    table.PlaceOnTrack(1, 0, 20);
    table.Place(0, 1, 20);
    table.PlaceOnTrack(2, 0, 20);
    // Called directly, since placing pawns is not an arrival: four pawns on the square at entry 20
    // of this pawn's path.
    table.Pawn(0, 0).RepositionPawns(4, 20);
    // Others first, latest arrival first; then the local player's in arrival order.
    const std::pair<int, int> order[] = {{2, 0}, {1, 0}, {0, 0}, {0, 1}};
    // Neighbours are 5 apart and centred on the square: for k = 0 to 3 the offset is (k - 1.5) *
    // 5, which puts the pawns at x = 92.5, 97.5, 102.5 and 107.5.
    const float offsets[] = {-7.5f, -2.5f, 2.5f, 7.5f};
    for (int k = 0; k < 4; ++k) {
        LudoPawnController& pawn = table.Pawn(order[k].first, order[k].second);
        EXPECT_FLOAT_EQ(pawn.transform().anchoredPosition.x, 100 + offsets[k]) << k;
        EXPECT_FLOAT_EQ(pawn.transform().anchoredPosition.y, 50) << k;
        EXPECT_FLOAT_EQ(pawn.transform().localScale.x, 0.85f) << k;
    }
    // The last child of the board is drawn over its siblings, so the local player's latest pawn
    // ends on top.
    EXPECT_EQ(table.Pawn(0, 1).gameObject().GetSiblingIndex(), table.board.board->childCount() - 1);
}

TEST(LudoPawnController, AHopTakesPointFourSecondsAndArrivesPointTwoIntoTheLast) {
    TestTable table(MyGameMode::Classic);
    table.Place(0, 0, 10);
    table.board.squares[11]->transform().anchoredPosition = {40, 0};
    table.board.squares[12]->transform().anchoredPosition = {80, 0};
    table.Board().steps = 2;
    table.Pawn(0, 0).MakeMove();
    // Half of the 0.2 s slide has passed, so the pawn is still raised to 1.2.
    table.Run(0.1f);
    EXPECT_EQ(table.Pawn(0, 0).state, PawnState::Walking);
    EXPECT_FLOAT_EQ(table.Pawn(0, 0).transform().localScale.x, 1.2f);
    table.Run(0.4f); // 0.5 s: the second hop is under way
    // The position names the square being hopped to as soon as the hop begins, while the square
    // lists the pawn only from its arrival at 0.4 + 0.2 = 0.6 s.
    EXPECT_EQ(table.Position(0, 0), 12);
    EXPECT_EQ(table.board.squares[12]->pawns.size(), 0u);
    table.Run(0.15f); // 0.65 s: arrived 0.2 s into the second hop
    EXPECT_EQ(table.board.squares[12]->pawns.size(), 1u);
    EXPECT_FLOAT_EQ(table.Pawn(0, 0).transform().anchoredPosition.x, 80);
}

TEST(LudoPawnController, AWalkWakesAHeadlessClockOnlyAtItsArrivalAndEndYetFramesSeeEveryHop) {
    for (const bool everyFrame : {false, true}) {
        SCOPED_TRACE(everyFrame ? "frames of 1/60 s" : "jumps to what is due");
        TestTable table(MyGameMode::Classic);
        table.Place(0, 0, 10);
        for (int square = 10; square <= 15; ++square)
            table.board.squares[size_t(square)]->transform().anchoredPosition = {40.0f * float(square), 0};
        table.Board().steps = 5;
        table.Pawn(0, 0).MakeMove();
        LudoPawnController& pawn = table.Pawn(0, 0);
        std::vector<double> wakes;
        std::vector<int> squares; // the square the pawn hops to, at every frame
        const double start = table.world.unscaledNow();
        // Five hops of 0.4 s end at 2 s, so 3 s covers the whole walk.
        while (table.world.unscaledNow() - start < 3) {
            if (everyFrame)
                table.world.tick();
            else
                table.world.advanceToNextEvent();
            wakes.push_back(table.world.unscaledNow() - start);
            // Keeps one entry per square, however many frames show it.
            if (squares.empty() || squares.back() != pawn.currentPosition)
                squares.push_back(pawn.currentPosition);
            // Picks the one frame at 0.5 s, which is 0.1 s into the second hop and so midway in
            // its slide from 11 to 12.
            if (everyFrame && std::abs(wakes.back() - 0.5) < 1e-6) {
                EXPECT_FLOAT_EQ(pawn.transform().anchoredPosition.x, 40 * 11.5f); // halfway through hop 2
                EXPECT_FLOAT_EQ(pawn.transform().localScale.x, 1.2f);
            }
            // The fourth hop runs from 1.2 to 1.6 s and slides until 1.4 s; at 1.5 s the pawn
            // stands on 14 at normal size.
            if (everyFrame && std::abs(wakes.back() - 1.5) < 1e-6) {
                EXPECT_FLOAT_EQ(pawn.transform().anchoredPosition.x, 40 * 14); // resting after hop 4
                EXPECT_FLOAT_EQ(pawn.transform().localScale.x, 1);
            }
        }
        EXPECT_EQ(table.board.squares[15]->pawns.size(), 1u);
        EXPECT_FLOAT_EQ(pawn.transform().anchoredPosition.x, 40 * 15);
        if (everyFrame) {
            // Square 10 is missing because the first hop has already begun by the first frame.
            EXPECT_THAT(squares, ::testing::ElementsAre(11, 12, 13, 14, 15));
        } else {
            ASSERT_GE(wakes.size(), 2u);
            // Four full hops take 1.6 s, and the last slide adds 0.2 s.
            EXPECT_NEAR(wakes[0], 1.8, 1e-6); // the arrival, 0.2 s into the fifth hop
            EXPECT_NEAR(wakes[1], 2.0, 1e-6); // the walk's end
        }
    }
}

} // namespace
} // namespace dc
