/*
 * Checks the match rules by building small positions and comparing what the rule functions return
 * and leave on the board. Several tests run a table of named cases: a setup places pawns on a
 * fresh board, the function under test runs, and the case's name is printed on a failure. The
 * arrival cases evaluate the roll before playing it, since ApplyMove does not check the rules
 * itself; other tests call ApplyMove straight on a prepared position. The rest covers the computer
 * seat's choice, the roll sequence, the home-entry lock, the standings and the digest.
 */
#include "match/rules/Choice.h"
#include "match/rules/Digest.h"
#include "match/rules/Finish.h"
#include "match/rules/HomeLock.h"
#include "match/rules/Moves.h"
#include "match/rules/TestBoard.h"
#include "match/rules/Turn.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace dc::rules {
namespace {

using Setup = std::function<void(TestBoard&)>;
// Leaves the board as TestBoard builds it; the yard cases rely on pawn 0 still being in its yard
// there.
const Setup kNothing = [](TestBoard&) {};

// A position and a roll with the exact verdict expected. Comparing the verdict rather than a plain
// yes or no also catches a move refused by the wrong rule, such as a blockade reported as a joint
// on the destination.
struct CanMoveCase {
    const char* name;
    MyGameMode mode;
    Setup setup;
    int roll;
    Verdict verdict;
};

// Seat 0 (slot 0: path entry = track square) checks pawn 0; seat 1 sits in slot 2.
TEST(Rules, CheckMoveAppliesTheRulesInOrder) {
    // The distances pick the rule. From 10 a single pawn with a 2 ends exactly on the joint at 12
    // and gets JointStands, while a 4 ends on 14 and meets the same joint on the way, a Blockade.
    // From 48 a 2 reaches 50, the last open entry, and a 3 reaches 51, where the home condition
    // applies. From 53 a 3 gives 56, home, and a 4 gives 57, past it.
    const CanMoveCase cases[] = {
        {"yard pawn enters on a six", MyGameMode::Classic, kNothing, 6, Verdict::Moves},
        {"yard pawn stays on a five", MyGameMode::Classic, kNothing, 5, Verdict::NeedsSix},
        {"yard pawn enters an occupied start square", MyGameMode::Master,
         [](TestBoard& t) { t.PlaceJoint(0, 1, 2, 0).PlaceOnTrack(1, 0, 0); }, 6, Verdict::Moves},
        {"joint does not move on an odd value", MyGameMode::Master,
         [](TestBoard& t) { t.PlaceJoint(0, 0, 1, 10); }, 3, Verdict::OddForJoint},
        {"joint moves on an even value", MyGameMode::Master, [](TestBoard& t) { t.PlaceJoint(0, 0, 1, 10); },
         4, Verdict::Moves},
        {"single pawn may not land on an opponent's joint", MyGameMode::Master,
         [](TestBoard& t) { t.Place(0, 0, 10).PlaceJointOnTrack(1, 0, 1, 12); }, 2, Verdict::JointStands},
        {"single pawn may not pass an opponent's joint", MyGameMode::Master,
         [](TestBoard& t) { t.Place(0, 0, 10).PlaceJointOnTrack(1, 0, 1, 12); }, 4, Verdict::Blockade},
        {"single pawn may not pass its own joint", MyGameMode::Master,
         [](TestBoard& t) { t.Place(0, 0, 10).PlaceJoint(0, 1, 2, 12); }, 5, Verdict::Blockade},
        {"joint may land on an opponent's joint", MyGameMode::Master,
         [](TestBoard& t) { t.PlaceJoint(0, 0, 1, 10).PlaceJointOnTrack(1, 0, 1, 12); }, 4,
         Verdict::CapturesJoint},
        {"joint may not land on its own seat's joint", MyGameMode::Master,
         [](TestBoard& t) { t.PlaceJoint(0, 0, 1, 10).PlaceJoint(0, 2, 3, 12); }, 4, Verdict::JointStands},
        {"joint may not pass an opponent's joint", MyGameMode::Master,
         [](TestBoard& t) { t.PlaceJoint(0, 0, 1, 10).PlaceJointOnTrack(1, 0, 1, 11); }, 4,
         Verdict::Blockade},
        {"a joint listed after a single pawn is no blockade", MyGameMode::Master,
         [](TestBoard& t) { t.Place(0, 0, 10).PlaceOnTrack(1, 2, 12).PlaceJointOnTrack(1, 0, 1, 12); }, 4,
         Verdict::Moves},
        {"two Classic pawns of one seat are no blockade", MyGameMode::Classic,
         [](TestBoard& t) { t.Place(0, 0, 10).PlaceOnTrack(1, 0, 12).PlaceOnTrack(1, 1, 12); }, 4,
         Verdict::Moves},
        {"home stretch refused before the first capture", MyGameMode::Master,
         [](TestBoard& t) { t.Place(0, 0, 48); }, 3, Verdict::HomeLocked},
        {"the square before the home stretch is free", MyGameMode::Master,
         [](TestBoard& t) { t.Place(0, 0, 48); }, 2, Verdict::Moves},
        {"home stretch allowed after a capture", MyGameMode::Quick,
         [](TestBoard& t) { t.Place(0, 0, 48).AllowHome(0); }, 3, Verdict::Moves},
        {"Classic has no home-entry condition", MyGameMode::Classic, [](TestBoard& t) { t.Place(0, 0, 48); },
         3, Verdict::Moves},
        {"exact count reaches home", MyGameMode::Classic, [](TestBoard& t) { t.Place(0, 0, 53); }, 3,
         Verdict::Moves},
        {"overshooting home is refused", MyGameMode::Classic, [](TestBoard& t) { t.Place(0, 0, 53); }, 4,
         Verdict::PastHome},
        {"a pawn at home never moves", MyGameMode::Classic, [](TestBoard& t) { t.Place(0, 0, 56); }, 1,
         Verdict::AtHome},
    };
    for (const CanMoveCase& c : cases) {
        // A new board for each case keeps the pawns of one setup out of the next.
        TestBoard table(c.mode);
        c.setup(table);
        EXPECT_EQ(CheckMove(table.board, 0, 0, c.roll), c.verdict) << c.name;
    }
}

// One move and its outcome; a pawn that is not listed in the expected positions is not checked.
struct ArrivalCase {
    const char* name;
    MyGameMode mode;
    int seats;
    Setup setup;
    int roll;
    std::vector<std::array<int, 3>> expected; // seat, pawn, entry afterwards
    // In these cases a six, a capture or a pawn home earns the roll, and a plain move does not.
    bool anotherRoll;
};

// Seat 0 moves pawn 0 with the roll; the positions afterwards and whether it rolls again.
TEST(Rules, ArrivalCapturesByTheRulesOfTheMode) {
    // Expected entries count along each seat's own path, with -1 for the yard. Seat 1 starts 26
    // squares further round, so its pawns left standing on track squares 14, 8 and 0 are expected
    // at entries 40, 34 and 26.
    const ArrivalCase cases[] = {
        {"lone opponent is captured",
         MyGameMode::Classic,
         2,
         [](TestBoard& t) { t.Place(0, 0, 10).PlaceOnTrack(1, 0, 14); },
         4,
         {{0, 0, 14}, {1, 0, -1}},
         true},
        {"two Classic pawns of one seat share the square with the arrival",
         MyGameMode::Classic,
         2,
         [](TestBoard& t) { t.Place(0, 0, 10).PlaceOnTrack(1, 0, 14).PlaceOnTrack(1, 1, 14); },
         4,
         {{0, 0, 14}, {1, 0, 40}, {1, 1, 40}},
         false},
        {"Master captures every opponent pawn on the square",
         MyGameMode::Master,
         4,
         [](TestBoard& t) {
             // Seat 3's two pawns are placed singly, not as a joint, so they do not block the
             // square. In Classic such a pair would be spared, but with joints on the board each
             // pawn is captured by itself.
             t.Place(0, 0, 10).PlaceOnTrack(1, 0, 14).PlaceOnTrack(2, 0, 14);
             t.PlaceOnTrack(3, 0, 14).PlaceOnTrack(3, 1, 14);
         },
         4,
         {{0, 0, 14}, {1, 0, -1}, {2, 0, -1}, {3, 0, -1}, {3, 1, -1}},
         true},
        {"nothing is captured on a star",
         MyGameMode::Classic,
         2,
         [](TestBoard& t) { t.Place(0, 0, 4).PlaceOnTrack(1, 0, 8); },
         4,
         {{0, 0, 8}, {1, 0, 34}},
         false},
        {"entry on a six does not capture on the protected start",
         MyGameMode::Classic,
         2,
         [](TestBoard& t) { t.PlaceOnTrack(1, 0, 0); },
         6,
         {{0, 0, 0}, {1, 0, 26}},
         true},
        {"joint captures the opponent's joint it lands on",
         MyGameMode::Master,
         2,
         [](TestBoard& t) { t.PlaceJoint(0, 0, 1, 10).PlaceJointOnTrack(1, 0, 1, 12); },
         4,
         {{0, 0, 12}, {0, 1, 12}, {1, 0, -1}, {1, 1, -1}},
         true},
        {"exact count brings a pawn home and gives another roll",
         MyGameMode::Classic,
         2,
         [](TestBoard& t) { t.Place(0, 0, 53); },
         3,
         {{0, 0, 56}},
         true},
    };
    for (const ArrivalCase& c : cases) {
        TestBoard table(c.mode, c.seats);
        c.setup(table);
        // Starting from zero, a six here is the first in a row and cannot end the turn as a third
        // one would.
        int sixes = 0;
        const Roll roll = EvaluateRoll(table.board, 0, c.roll, sixes);
        // Bit 0 stands for pawn 0. The assertion leaves the test at once, because ApplyMove would
        // play a forbidden move all the same and the checks below would then mean nothing.
        ASSERT_TRUE(roll.candidates & 1u) << c.name;
        const Move move = ApplyMove(table.board, 0, 0, c.roll);
        const bool finished = HasFinished(table.board, 0);
        EXPECT_EQ(
            AnotherRollAfterMove(c.roll == 6, move.arrival.captured, move.arrival.homeArrivals, finished),
            c.anotherRoll)
            << c.name;
        for (auto [seat, pawn, entry] : c.expected)
            EXPECT_EQ(table.board.pawn(seat, pawn).entry, entry)
                << c.name << ": seat " << seat << " pawn " << pawn;
    }
}

TEST(Rules, AJointOnAProtectedSquareSplitsOnceThroughItsMainPawn) {
    // Naming either pawn of the joint must give the same result apart from the order in the
    // square's list. PlaceJoint makes its first pawn, here pawn 0, the main one.
    for (int moved : {0, 1}) {
        TestBoard table(MyGameMode::Master);
        table.PlaceJoint(0, 0, 1, 5);
        const Move move = ApplyMove(table.board, 0, moved, 6); // three squares, onto the star at 8
        EXPECT_EQ(move.to, 8) << moved;
        EXPECT_EQ(move.partner, 1 - moved) << moved;
        for (int pawn : {0, 1}) {
            EXPECT_EQ(table.board.pawn(0, pawn).entry, 8) << moved;
            EXPECT_EQ(table.board.pawn(0, pawn).partner, -1) << moved;
        }
        // One event rather than two shows that the partner's arrival is not processed separately.
        // It also guards the read below, since events beyond eventCount are never filled in.
        ASSERT_EQ(move.arrival.eventCount, 1) << moved;
        const ArrivalEvent& split = move.arrival.events[0];
        EXPECT_EQ(split.kind, ArrivalEvent::Kind::Split);
        EXPECT_EQ(split.pawn, 0) << "the main pawn processes the arrival";
        EXPECT_EQ(split.other, 1);
        // The partner set off first: it is listed first.
        EXPECT_EQ(table.board.SquareAt(0, 8).pawns[0], IdOf(0, 1 - moved)) << moved;
    }
}

TEST(Rules, AJointArrivingHomeBringsBothPawnsHomeAndFinishes) {
    TestBoard table(MyGameMode::Master);
    // The joint stands 3 short of home and walks half of the 6, so it arrives exactly. Pawns 2 and
    // 3 are home already, which makes this the move that completes the seat.
    table.AllowHome(0).PlaceJoint(0, 0, 1, 53).Place(0, 2, 56).Place(0, 3, 56);
    const Move move = ApplyMove(table.board, 0, 1, 6);
    // The joint splits on the home square, and the partner remembered from the split is counted
    // along with the main pawn, although the pawn named in the move was the other one.
    EXPECT_EQ(move.arrival.homeArrivals, 2);
    EXPECT_TRUE(HasFinished(table.board, 0));
    // Pawns arriving home would earn another roll, but a seat that has finished has nothing left
    // to move.
    EXPECT_FALSE(AnotherRollAfterMove(false, false, 2, true));
}

TEST(Rules, PawnsOfTheSameSeatFormAJointOnlyInMasterAndNeverWithAPartnerOfAnotherJoint) {
    // Both modes play the same move, 10 to 12 onto an own pawn. Without joints the two simply
    // share the square: no link, no main pawn and no event.
    for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master}) {
        TestBoard table(mode);
        table.Place(0, 0, 10).Place(0, 1, 12);
        const Move move = ApplyMove(table.board, 0, 0, 2);
        const bool joint = mode == MyGameMode::Master;
        EXPECT_EQ(table.board.pawn(0, 0).partner, joint ? 1 : -1);
        // The arriving pawn becomes the main one, not the pawn that was waiting there.
        EXPECT_EQ(table.board.pawn(0, 0).main, joint);
        EXPECT_EQ(table.board.pawn(0, 1).partner, joint ? 0 : -1);
        EXPECT_EQ(move.arrival.eventCount, joint ? 1 : 0);
    }
    TestBoard table(MyGameMode::Master);
    // Square 20 holds the single pawn 0 and the joint of 1 and 2 when pawn 3 arrives from 17. The
    // arrival passes over the two linked pawns and pairs with pawn 0, so the older joint keeps
    // both of its links.
    table.Place(0, 0, 20).PlaceJoint(0, 1, 2, 20).Place(0, 3, 17);
    ApplyMove(table.board, 0, 3, 3);
    EXPECT_EQ(table.board.pawn(0, 3).partner, 0);
    EXPECT_EQ(table.board.pawn(0, 0).partner, 3);
    EXPECT_EQ(table.board.pawn(0, 1).partner, 2);
    EXPECT_EQ(table.board.pawn(0, 2).partner, 1);
}

TEST(Rules, TheFirstCaptureLiftsTheHomeLockOfTheCapturingSeat) {
    TestBoard table(MyGameMode::Master);
    table.Place(0, 0, 10).PlaceOnTrack(1, 0, 14);
    // 41 is no dice value, but CheckMove simply adds it to the entry, which tests the lock without
    // moving the pawn first. It has to be asked before the capture below grants the permission.
    EXPECT_EQ(CheckMove(table.board, 0, 0, 41), Verdict::HomeLocked); // 51: the home stretch
    const Move move = ApplyMove(table.board, 0, 0, 4);
    ASSERT_EQ(move.arrival.eventCount, 1);
    const ArrivalEvent& capture = move.arrival.events[0];
    EXPECT_EQ(capture.kind, ArrivalEvent::Kind::Capture);
    EXPECT_EQ(capture.other, 1);
    EXPECT_EQ(capture.otherPawn, 0);
    EXPECT_TRUE(table.board.seats[0].canEnterHome);
    EXPECT_FALSE(table.board.seats[1].canEnterHome);
    // The captured pawn must leave the square's list as well as go to its yard; a stale entry
    // would still count as an occupant.
    EXPECT_EQ(table.board.SquareAt(0, 14).count, 1);
}

TEST(Rules, QuickEndsTheSeatsGameWithItsFirstPawnHome) {
    TestBoard table(MyGameMode::Quick);
    // One pawn walks from 54 to 56 while the other three are still in the yard, so this single
    // arrival has to be enough.
    table.AllowHome(0).Place(0, 0, 54);
    ApplyMove(table.board, 0, 0, 2);
    EXPECT_TRUE(HasFinished(table.board, 0));
}

// A position and the score expected for moving pawn 0 of seat 0; steps is the rolled value, which
// MoveScore halves for a joint.
struct ScoreCase {
    const char* name;
    MyGameMode mode;
    Setup setup;
    int steps;
    int score;
};

TEST(Rules, MoveScoreTakesTheFirstRowThatApplies) {
    // Several rows can fit one move, so the cases fix their order. Landing on an own pawn at 12
    // also makes the square occupied, yet it scores 700 and not 500, as the own-pawn row comes
    // first. From 8 to the protected 13 the 400 is withheld because the pawn already stood
    // protected, leaving -100.
    const ScoreCase cases[] = {
        {"yard with a six", MyGameMode::Classic, kNothing, 6, 300},
        {"yard otherwise", MyGameMode::Classic, kNothing, 3, 0},
        {"Quick after a capture", MyGameMode::Quick, [](TestBoard& t) { t.AllowHome(0).Place(0, 0, 10); }, 3,
         500},
        {"exactly home", MyGameMode::Classic, [](TestBoard& t) { t.Place(0, 0, 52); }, 4, 1000},
        {"joint exactly home with halved steps", MyGameMode::Master,
         [](TestBoard& t) { t.PlaceJoint(0, 0, 1, 53); }, 6, 1000},
        {"from unprotected onto a star", MyGameMode::Classic, [](TestBoard& t) { t.Place(0, 0, 5); }, 3, 400},
        {"onto an own pawn", MyGameMode::Classic, [](TestBoard& t) { t.Place(0, 0, 10).Place(0, 1, 12); }, 2,
         700},
        {"onto an opponent", MyGameMode::Classic,
         [](TestBoard& t) { t.Place(0, 0, 10).PlaceOnTrack(1, 0, 12); }, 2, 500},
        {"from a star onto an empty square", MyGameMode::Classic, [](TestBoard& t) { t.Place(0, 0, 8); }, 2,
         -100},
        {"from a star onto a star scores as leaving protection", MyGameMode::Classic,
         [](TestBoard& t) { t.Place(0, 0, 8); }, 5, -100},
        {"anything else", MyGameMode::Classic, [](TestBoard& t) { t.Place(0, 0, 10); }, 2, 0},
    };
    for (const ScoreCase& c : cases) {
        TestBoard table(c.mode);
        c.setup(table);
        EXPECT_EQ(MoveScore(table.board, 0, 0, c.steps), c.score) << c.name;
    }
}

struct ChoiceCase {
    const char* name;
    MyGameMode mode;
    Setup setup;
    int roll;
    int chosen;
};

// Seat 1 (slot 2) chooses among its movable pawns.
TEST(Rules, TheChoiceIsTheFirstPawnWithTheHighestScore) {
    // The key is the score times 4 plus 3 minus the pawn's index, so equal scores favour the lower
    // index. In the Quick case pawns 0 and 1 may enter with the six for 300 each, while 2 and 3
    // score 500. Their keys are 1203, 1202, 2001 and 2000; the largest is 2001, and its low two
    // bits, 1, give pawn 3 - 1 = 2.
    const ChoiceCase cases[] = {
        {"tie on empty squares goes to the first pawn", MyGameMode::Classic,
         [](TestBoard& t) { t.Place(1, 0, 14).Place(1, 1, 20); }, 3, 0},
        {"joining the own pawn beats an empty square", MyGameMode::Classic,
         [](TestBoard& t) { t.Place(1, 0, 14).Place(1, 1, 20).Place(1, 2, 23); }, 3, 1},
        {"home beats everything", MyGameMode::Classic,
         [](TestBoard& t) { t.Place(1, 0, 14).Place(1, 1, 52); }, 4, 1},
        {"Quick after a capture: the first pawn on the board", MyGameMode::Quick,
         [](TestBoard& t) { t.AllowHome(1).Place(1, 2, 10).Place(1, 3, 30); }, 6, 2},
    };
    for (const ChoiceCase& c : cases) {
        TestBoard table(c.mode);
        c.setup(table);
        int sixes = 0;
        const Roll roll = EvaluateRoll(table.board, 1, c.roll, sixes);
        // Makes sure that the case offers a real choice; with a forced pawn the comparison below
        // would prove little.
        EXPECT_EQ(roll.forced, -1) << c.name;
        EXPECT_EQ(ChooseByScore(table.board, 1, roll.candidates, c.roll), c.chosen) << c.name;
        // Both overloads must agree. The table is built from this very board, as it holds only for
        // boards with the same paths.
        EXPECT_EQ(ChooseByScore(table.board, StepTable(table.board), 1, roll.candidates, c.roll), c.chosen)
            << c.name << ", steps looked up";
    }
}

TEST(Rules, ARollMovesALoneCandidateOrAnOnlyJointWithoutAChoice) {
    TestBoard lone(MyGameMode::Classic);
    // The other three pawns are in the yard and a 3 does not let them enter, which leaves pawn 2
    // alone.
    lone.Place(0, 2, 10);
    int sixes = 0;
    EXPECT_EQ(EvaluateRoll(lone.board, 0, 3, sixes).forced, 2);
    TestBoard joint(MyGameMode::Master);
    // Pawns 1 and 3 may both move, but as one joint walking 2 squares, so there is nothing to
    // choose. Pawn 1 is the main one, and ForcedMove names the other.
    joint.PlaceJoint(0, 1, 3, 10);
    EXPECT_EQ(EvaluateRoll(joint.board, 0, 4, sixes).forced, 3) << "through the joint's non-main pawn";
}

TEST(Rules, TheThirdSixInARowEndsTheTurnAndANonSixResetsTheCount) {
    TestBoard table(MyGameMode::Classic);
    // The caller holds the count between rolls and EvaluateRoll updates it in place, so the same
    // variable has to go through all three calls.
    int sixes = 0;
    EXPECT_FALSE(EvaluateRoll(table.board, 0, 6, sixes).endsTurn);
    EXPECT_FALSE(EvaluateRoll(table.board, 0, 6, sixes).endsTurn);
    const Roll third = EvaluateRoll(table.board, 0, 6, sixes);
    EXPECT_TRUE(third.endsTurn);
    EXPECT_FALSE(third.anotherRoll);
    // Starts a new row by hand, so that the result below depends only on the six and the 2 that
    // follow.
    sixes = 0;
    EvaluateRoll(table.board, 0, 6, sixes);
    EvaluateRoll(table.board, 0, 2, sixes);
    EXPECT_EQ(sixes, 0);
}

TEST(Rules, TheBotCursorReadsTheValueAfterTheRollsDelay) {
    // Each value is its index plus one, so a result tells which position was read: index 2 first,
    // then 4 because the choice delay used up index 3, then 0 after passing the end.
    const std::vector<int> values{1, 2, 3, 4, 5};
    BotCursor cursor(values.data(), 5);
    EXPECT_EQ(cursor.Roll(), 3); // counter 1: the value at 2
    cursor.ChoiceDelay();
    EXPECT_EQ(cursor.Roll(), 5);
    EXPECT_EQ(cursor.Roll(), 1) << "round the sequence";
}

TEST(Rules, TheTwoLockPositionsLiftTheHomeEntryConditionForEverySeatInPlay) {
    // Every pawn of both seats waits on entry 50 without a capture.
    TestBoard waiting(MyGameMode::Quick);
    // From 50 any value leads past the last open entry, so nobody can move; with the permission a
    // 1 would already reach 51. That difference is what makes it a lock.
    for (int seat : {0, 1})
        for (int pawn = 0; pawn < 4; ++pawn)
            waiting.Place(seat, pawn, 50);
    // Seat 0's two joints stand on 49 and 50; seat 1 has finished but for pawns on 50.
    TestBoard joints(MyGameMode::Master);
    // The joint on 49 cannot help: a 2 lands on the seat's own joint at 50, and a 4 or 6 would
    // have to pass it. The joint on 50 is held back by the home condition alone.
    joints.PlaceJoint(0, 0, 1, 49).PlaceJoint(0, 2, 3, 50);
    for (int pawn = 0; pawn < 4; ++pawn)
        joints.Place(1, pawn, 50);
    for (TestBoard* table : {&waiting, &joints}) {
        EXPECT_TRUE(HomeEntryLocked(table->board));
        EXPECT_TRUE(LiftHomeEntryLock(table->board));
        EXPECT_TRUE(table->board.seats[0].canEnterHome);
        EXPECT_TRUE(table->board.seats[1].canEnterHome);
        // The lift must cure the lock, or the same board would be found locked again at the next
        // hand-over.
        EXPECT_FALSE(HomeEntryLocked(table->board));
    }
    // A yard pawn can always enter with a six: no lock.
    waiting = TestBoard(MyGameMode::Quick);
    waiting.Place(0, 0, 50);
    EXPECT_FALSE(LiftHomeEntryLock(waiting.board));
    // Classic has no condition to lift.
    TestBoard classic(MyGameMode::Classic);
    // Nobody can move here either, as all eight pawns are home, but without a home condition the
    // check ends before it looks for moves.
    for (int pawn = 0; pawn < 4; ++pawn)
        classic.Place(0, pawn, 56).Place(1, pawn, 56);
    EXPECT_FALSE(LiftHomeEntryLock(classic.board));
}

TEST(Rules, ASeatThatLeftDoesNotHoldTheLockOpen) {
    TestBoard table(MyGameMode::Quick, 4);
    for (int seat : {0, 1})
        for (int pawn = 0; pawn < 4; ++pawn)
            table.Place(seat, pawn, 50);
    Standings standings;
    for (int seat : {2, 3}) {
        SeatLeft(table.board, seat); // its pawns in the yard could enter on a six
        // Leaving with finished false keeps the seat out of the order. Two seats remain in play
        // afterwards, so the match is not over.
        LeavePlay(table.board, standings, seat, false);
    }
    EXPECT_TRUE(LiftHomeEntryLock(table.board));
    // The permission goes to seats in play alone; one that has left keeps its old state.
    EXPECT_FALSE(table.board.seats[2].canEnterHome);
}

struct StandingsCase {
    const char* name;
    int seats;
    std::vector<bool> bots;
    std::vector<int> finishing; // seats finishing in this order
    std::vector<int> order;
    bool over;
};

TEST(Rules, TheFinishChecksRankTheSeatsAndEndTheMatch) {
    // Each order is the finishing list plus the seat that LeavePlay adds once a single one
    // remains. With four seats, 2, 1 and 3 finishing leaves seat 0, which is appended; after seat
    // 2 alone, three are still playing and nothing is added.
    const StandingsCase cases[] = {
        {"a computer seat first: the local player takes the last place", 2, {false, true}, {1}, {1, 0}, true},
        {"the local player first against a computer seat", 2, {false, true}, {0}, {0, 1}, true},
        {"the local player first against a human: the human takes the last place",
         2,
         {false, false},
         {0},
         {0, 1},
         true},
        {"four seats: the match goes on after the first finish",
         4,
         {false, true, true, true},
         {2},
         {2},
         false},
        {"four seats: the local player last", 4, {false, true, true, true}, {2, 1, 3}, {2, 1, 3, 0}, true},
        {"four seats: the local player second, the computer seats share the rest",
         4,
         {false, true, true, true},
         {2, 0, 1},
         {2, 0, 1, 3},
         true},
    };
    for (const StandingsCase& c : cases) {
        Board board = NewBoard(MyGameMode::Classic, c.seats);
        // LeavePlay does not read this flag, so the ranks come out the same whoever plays a seat.
        for (int seat = 0; seat < c.seats; ++seat)
            board.seats[size_t(seat)].bot = c.bots[size_t(seat)];
        Standings standings;
        for (int seat : c.finishing)
            LeavePlay(board, standings, seat, true);
        EXPECT_EQ(standings.order, c.order) << c.name;
        EXPECT_EQ(standings.over, c.over) << c.name;
    }
}

TEST(Rules, TheDigestChangesWithEveryPartOfTheSharedState) {
    TestBoard table(MyGameMode::Master);
    table.Place(0, 0, 10);
    // The base for the comparisons below, each of which changes one part of the state. A single
    // changed value cannot get lost in the hash, as both the xor and the multiplication by an odd
    // number are reversible.
    const std::uint64_t base = BoardDigest(table.board, 3, 0);
    EXPECT_EQ(BoardDigest(table.board, 3, 0), base);
    EXPECT_NE(BoardDigest(table.board, 4, 0), base);
    EXPECT_NE(BoardDigest(table.board, 3, 1), base);
    TestBoard moved = table;
    moved.Place(0, 0, 11);
    EXPECT_NE(BoardDigest(moved.board, 3, 0), base);
    TestBoard allowed = table;
    allowed.AllowHome(1);
    EXPECT_NE(BoardDigest(allowed.board, 3, 0), base);
    // These two are compared with each other, not with the base: both have pawns 0 and 1 on 10, so
    // only the links and the main mark can tell them apart. A digest of positions alone would miss
    // that.
    TestBoard joint = table;
    joint.PlaceJoint(0, 0, 1, 10);
    TestBoard single = table;
    single.Place(0, 1, 10);
    EXPECT_NE(BoardDigest(joint.board, 3, 0), BoardDigest(single.board, 3, 0));
}

} // namespace
} // namespace dc::rules

namespace dc::rules {
namespace {

TEST(Rules, JointsThatBlockTheLastPawnsOfTheOtherSeatsForGoodAreALockToo) {
    // Seat 0's joints on 49 and 50 (T49, T50); seats 1 and 2 have one pawn left each, in front of
    // them, and still move (round and round, capturing each other); seat 3 has finished.
    auto position = [](int otherPawnsLeft) {
        // The others' pawns all start at home, and a few are then put back on the track, so that
        // the number a seat has left is exactly what the case needs.
        TestBoard table(MyGameMode::Master, 4);
        table.PlaceJoint(0, 0, 1, 49).PlaceJoint(0, 2, 3, 50);
        for (int seat : {1, 2, 3})
            for (int pawn = 0; pawn < 4; ++pawn)
                table.Place(seat, pawn, 56);
        // Leaves seats 1 and 2 as the others in play. Two are needed, since BlocksTheOthersForGood
        // answers no when there is a single other seat.
        table.board.seats[3].inPlay = false;
        table.PlaceOnTrack(1, 1, 44).PlaceOnTrack(2, 3, 30);
        if (otherPawnsLeft > 1) table.PlaceOnTrack(2, 2, 40);
        return table;
    };
    TestBoard locked = position(1);
    // Seats 1 and 2 can move, so the plain check for a board at a standstill does not apply. With
    // one pawn left each, neither can form a joint, and seat 0's joints count as lasting.
    EXPECT_TRUE(LiftHomeEntryLock(locked.board));
    EXPECT_TRUE(locked.board.seats[0].canEnterHome);
    EXPECT_TRUE(CanMove(locked.board, 0, 2, 2)) << "the joint on 50 walks into the home stretch";
    // With two pawns left a seat may still form the joint that captures a joint: no lock.
    TestBoard open = position(2);
    // Seat 2's second pawn is the whole difference: a joint standing alone on its square no longer
    // counts as lasting once another seat could form one.
    EXPECT_FALSE(LiftHomeEntryLock(open.board));
    // Four pawns on 50, two joints among them: nobody can land there, whatever joints they form.
    TestBoard crowded = position(2);
    // More than two pawns on a square rule out the joint-on-joint capture, which needs exactly two
    // there. The blockade therefore lasts although seat 2 still has two pawns to join.
    for (int pawn = 0; pawn < 4; ++pawn)
        crowded.Place(0, pawn, 50);
    crowded.PlaceJoint(0, 1, 0, 50);
    // The second joint is linked by writing both pawns directly; they keep entry 50, so the
    // square's list stays right. Each must name the other, and one of them is the main pawn.
    crowded.board.pawn(0, 3) = Pawn{50, 2, true};
    crowded.board.pawn(0, 2) = Pawn{50, 3, false};
    EXPECT_TRUE(LiftHomeEntryLock(crowded.board));
    // A seat of the blocked kind with a pawn that could still be captured: no lock.
    TestBoard single = position(1);
    // From 47 this pawn can still walk to 48, so seat 0 is not stuck and the search for a blocking
    // seat passes it over.
    single.Place(0, 3, 47);
    // The link is cleared by hand so that pawn 2 stands on 50 as a single pawn, not as half of a
    // joint whose partner has gone elsewhere.
    single.board.pawn(0, 2).partner = -1;
    single.board.pawn(0, 2).main = false;
    EXPECT_FALSE(LiftHomeEntryLock(single.board));
}

} // namespace
} // namespace dc::rules
