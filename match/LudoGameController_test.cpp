/*
 * Plays scripted turns on a TestTable and checks where pawns, dice, counters and turn endings come
 * out. A turn case builds a table, places pawns, starts a seat's turn, shows or awaits a roll and
 * then runs the clock, since walks, pauses and reactions take effect only as that clock advances.
 * Computer seats take rolls and waits from a prepared sequence, so their timing can be checked to
 * a fraction of a second. Path positions run from a seat's start at 0 to home at 56, with -1 for
 * the yard.
 */
#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "match/BotMoves.h"
#include "match/GameDiceController.h"
#include "match/LudoGameController.h"
#include "match/LudoPathObjectController.h"
#include "match/LudoPawnController.h"
#include "match/MatchRecorder.h"
#include "match/PlayerObject.h"
#include "match/TestTable.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

bool DiceOpen(TestTable& table, int seat) {
    return table.Dice(seat).button->interactable;
}

// The other three pawns are in the yard, which a 3 cannot open, so pawn 0 walks 10 + 3 = 13
// without a tap. No six, capture or homecoming grants another roll, so the turn finishes.
TEST(LudoGameController, ALoneCandidateMovesByItself) {
    TestTable table(MyGameMode::Classic);
    table.StartTurn(0);
    table.Place(0, 0, 10);
    table.ShowRoll(3);
    table.Run();
    EXPECT_EQ(table.Position(0, 0), 13);
    EXPECT_EQ(table.screen->finishTurns, 1);
}

// A joint spends half the roll on both partners: 4 / 2 = 2, so each goes from 10 to 12. The pair
// counts as one candidate; counted as two, it would wait for a tap.
TEST(LudoGameController, AJointThatIsTheOnlyCandidateMovesByItself) {
    TestTable table(MyGameMode::Master);
    table.StartTurn(0);
    table.PlaceJoint(0, 0, 1, 10);
    table.ShowRoll(4);
    table.Run();
    EXPECT_EQ(table.Position(0, 0), 12);
    EXPECT_EQ(table.Position(0, 1), 12);
    EXPECT_TRUE(table.Pawn(0, 0).inJoint());
}

// Both 10 + 3 and 20 + 3 are possible, so nothing moves and the turn stays open until a
// highlighted pawn is tapped.
TEST(LudoGameController, SeveralCandidatesWaitForATap) {
    TestTable table(MyGameMode::Classic);
    table.StartTurn(0);
    table.Place(0, 0, 10);
    table.Place(0, 1, 20);
    table.ShowRoll(3);
    table.Run();
    EXPECT_EQ(table.Position(0, 0), 10);
    EXPECT_TRUE(table.Pawn(0, 0).highlight->activeSelf());
    EXPECT_TRUE(table.Pawn(0, 1).highlight->activeSelf());
    EXPECT_EQ(table.screen->finishTurns, 0);
}

TEST(LudoGameController, ARollThatMovesNothingEndsTheTurnOneSecondLater) {
    // Neither roll fits: from 53 they lead to 58 and 59, past home at 56. No pawn is left in the
    // yard either, so the 6 cannot bring one out.
    for (int roll : {5, 6}) {
        TestTable table(MyGameMode::Classic);
        table.StartTurn(0);
        for (int pawn = 0; pawn < 3; ++pawn)
            table.Place(0, pawn, 56);
        table.Place(0, 3, 53); // needs a 3
        table.ShowRoll(roll);
        table.Run(0.95f);
        EXPECT_EQ(table.screen->finishTurns, 0) << roll;
        table.Run(0.1f);
        EXPECT_EQ(table.screen->finishTurns, 1) << roll;
    }
}

TEST(LudoGameController, ASixGivesAnotherRollAndTheThirdSixEndsTheTurn) {
    TestTable table(MyGameMode::Classic);
    table.StartTurn(0);
    table.Place(0, 0, 0);
    for (int pawn = 1; pawn < 4; ++pawn)
        table.Place(0, pawn, 56);
    table.ShowRoll(6);
    table.Run();
    EXPECT_EQ(table.Position(0, 0), 6);
    EXPECT_TRUE(DiceOpen(table, 0));
    table.ShowRoll(6);
    table.Run();
    EXPECT_EQ(table.Position(0, 0), 12);
    EXPECT_EQ(table.Board().SixStepsCount, 2);
    // The third six is not played: pawn 0 stays on 12 although 18 lies within its path, and the
    // extra roll is withdrawn.
    table.ShowRoll(6);
    table.Run();
    EXPECT_EQ(table.Position(0, 0), 12);
    EXPECT_FALSE(table.Board().nextShotPossible);
    EXPECT_EQ(table.screen->finishTurns, 1);
}

TEST(LudoGameController, ANonSixBetweenSixesResetsTheCount) {
    TestTable table(MyGameMode::Classic);
    table.StartTurn(0);
    table.Place(0, 0, 0);
    for (int pawn = 1; pawn < 4; ++pawn)
        table.Place(0, pawn, 56);
    // Two earlier sixes are written straight into the counter. The reset happens as the roll is
    // shown, before any pawn walks, which is why no clock runs here.
    table.Board().SixStepsCount = 2;
    table.ShowRoll(5);
    EXPECT_EQ(table.Board().SixStepsCount, 0);
}

TEST(LudoGameController, TurnsStartWithAClearedSixCountAndTheRightDice) {
    TestTable table(MyGameMode::Classic);
    table.Board().SixStepsCount = 2;
    table.game.diceShot = true;
    table.StartTurn(0);
    EXPECT_EQ(table.Board().SixStepsCount, 0);
    EXPECT_FALSE(table.game.diceShot);
    EXPECT_TRUE(DiceOpen(table, 0));
    EXPECT_TRUE(table.world.log().Contains("Vibrate"));
    table.Board().SixStepsCount = 1;
    // The second start must also close the dice of the seat that was on turn, or two seats could
    // roll.
    table.StartTurn(1);
    EXPECT_EQ(table.Board().SixStepsCount, 0);
    EXPECT_FALSE(DiceOpen(table, 0));
}

TEST(LudoGameController, VibrationsOffAreOnlyLogged) {
    TestTable table(MyGameMode::Classic);
    // The stored flag works in reverse of its name: 1 switches vibrations off.
    table.world.prefs().SetInt("EnableVibrations", 1);
    table.StartTurn(0);
    EXPECT_TRUE(table.world.log().Contains("Vibrations OFF"));
}

// Computer seats: seat 1 of a two-seat table.
std::string Sequences(std::vector<int> values, float delay = 2.0f) {
    // The list is repeated until the sequence has its full length, so {1, 1, 4} gives 1, 1, 4, 1,
    // 1, 4 and so on, with one delay throughout. It must not be empty, because the index is taken
    // modulo its size.
    BotSequences sequences;
    for (int i = 0; i < kBotSequenceLength; ++i) {
        sequences.diceValues.push_back(values[size_t(i) % values.size()]);
        sequences.delays.push_back(delay);
    }
    return FormatBotMoves(sequences);
}

TEST(LudoGameController, AComputerSeatRollsAfterTheSharedDelayAndWaitsAgainToChoose) {
    // Value at position (botCounter + 1): the turn reads delay 1 and value 2.
    TestTable table(MyGameMode::Classic, {{}, {.bot = true}}, Sequences({1, 1, 4}));
    table.PlaceOnTrack(1, 0, 30);
    table.PlaceOnTrack(1, 1, 40);
    table.StartTurn(1);
    table.Run(1.95f);
    EXPECT_FALSE(table.world.log().Contains("Roll Dice bot"));
    table.Run(0.1f);
    EXPECT_TRUE(table.world.log().Contains("Roll Dice bot"));
    table.Run(0.5f); // the roll animation ends: two candidates, a further delay of 2.0 s
    EXPECT_EQ(table.Position(1, 0), 4);
    // The choice is due at 2.0 + 0.5 + 2.0 = 4.5 s; this run takes the clock to 4.45 s and the
    // next one to 4.65 s.
    table.Run(1.9f);
    EXPECT_EQ(table.Pawn(1, 0).state, PawnState::Standing);
    table.Run(0.2f);
    EXPECT_EQ(table.Pawn(1, 0).state, PawnState::Walking);
    EXPECT_EQ(table.Board().botSequence.botCounter, 2);
}

TEST(LudoGameController, AComputerSeatsForcedMoveHasNoExtraWait) {
    TestTable table(MyGameMode::Classic, {{}, {.bot = true}}, Sequences({1, 1, 4}));
    table.PlaceOnTrack(1, 0, 30);
    table.StartTurn(1);
    // A 4 leaves the yard closed, so pawn 0 is the only candidate and sets off when the roll
    // animation ends at 2.5 s. With no choice to make, the counter advances once, for the roll
    // alone.
    table.Run(2.0f + 0.5f + 0.05f);
    EXPECT_EQ(table.Pawn(1, 0).state, PawnState::Walking);
    EXPECT_EQ(table.Board().botSequence.botCounter, 1);
}

struct ChoiceCase {
    const char* name;
    MyGameMode mode;
    std::function<void(TestTable&)> setup;
    int roll;
    int chosen;
};

TEST(LudoGameController, AComputerSeatTakesTheFirstPawnWithTheHighestScore) {
    // Scores decide and order breaks ties. In the second case pawn 1 goes 20 + 3 = 23 onto pawn 2
    // for 700, against 0 for pawn 0 on 17; in the third, 52 + 4 reaches home. In the last, the six
    // could also free pawns 0 and 1 from the yard, but pawns 2 and 3 score higher and the earlier
    // of them wins.
    const ChoiceCase cases[] = {
        {"tie on empty squares goes to the first pawn", MyGameMode::Classic,
         [](TestTable& t) {
             t.Place(1, 0, 14);
             t.Place(1, 1, 20);
         },
         3, 0},
        {"joining the own pawn beats an empty square", MyGameMode::Classic,
         [](TestTable& t) {
             t.Place(1, 0, 14);
             t.Place(1, 1, 20);
             t.Place(1, 2, 23);
         },
         3, 1},
        {"home beats everything", MyGameMode::Classic,
         [](TestTable& t) {
             t.Place(1, 0, 14);
             t.Place(1, 1, 52);
         },
         4, 1},
        {"Quick after a capture: the first pawn on the board", MyGameMode::Quick,
         [](TestTable& t) {
             t.Seat(1).canEnterHome = true;
             t.Place(1, 2, 10);
             t.Place(1, 3, 30);
         },
         6, 2},
    };
    for (const ChoiceCase& c : cases) {
        TestTable table(c.mode, {{}, {.bot = true}}, Sequences({c.roll}));
        c.setup(table);
        table.StartTurn(1);
        table.Run(2.0f + 0.5f + 2.0f + 0.1f);
        for (int pawn = 0; pawn < 4; ++pawn)
            EXPECT_EQ(table.Pawn(1, pawn).state == PawnState::Walking, pawn == c.chosen)
                << c.name << " " << pawn;
    }
}

struct ScoreCase {
    const char* name;
    MyGameMode mode;
    std::function<void(TestTable&)> setup;
    int steps;
    int score;
};

TEST(LudoPawnController, GetMoveScoreTakesTheFirstRowThatApplies) {
    // An earlier row hides a later one: after a capture in Quick, 10 + 3 lands on star 13, yet
    // scores 500 and not the 400 for reaching a star. For a joint the whole roll is passed and
    // half of it is judged: 53 + 6 / 2 = 56.
    const ScoreCase cases[] = {
        {"yard with a six", MyGameMode::Classic, [](TestTable&) {}, 6, 300},
        {"yard otherwise", MyGameMode::Classic, [](TestTable&) {}, 3, 0},
        {"Quick after a capture", MyGameMode::Quick,
         [](TestTable& t) {
             t.Seat(0).canEnterHome = true;
             t.Place(0, 0, 10);
         },
         3, 500},
        {"exactly home", MyGameMode::Classic, [](TestTable& t) { t.Place(0, 0, 52); }, 4, 1000},
        {"joint exactly home with halved steps", MyGameMode::Master,
         [](TestTable& t) { t.PlaceJoint(0, 0, 1, 53); }, 6, 1000},
        {"from unprotected onto a star", MyGameMode::Classic, [](TestTable& t) { t.Place(0, 0, 5); }, 3, 400},
        {"onto an own pawn", MyGameMode::Classic,
         [](TestTable& t) {
             t.Place(0, 0, 10);
             t.Place(0, 1, 12);
         },
         2, 700},
        {"onto an opponent", MyGameMode::Classic,
         [](TestTable& t) {
             t.Place(0, 0, 10);
             t.PlaceOnTrack(1, 0, 12);
         },
         2, 500},
        {"from a star onto an empty square", MyGameMode::Classic, [](TestTable& t) { t.Place(0, 0, 8); }, 2,
         -100},
        {"from a star onto a star scores as leaving protection", MyGameMode::Classic,
         [](TestTable& t) { t.Place(0, 0, 8); }, 5, -100},
        {"anything else", MyGameMode::Classic, [](TestTable& t) { t.Place(0, 0, 10); }, 2, 0},
    };
    for (const ScoreCase& c : cases) {
        TestTable table(c.mode);
        c.setup(table);
        EXPECT_EQ(table.Pawn(0, 0).GetMoveScore(c.steps), c.score) << c.name;
    }
}

TEST(LudoGameController, TwoDevicesWithTheSameSequencesPlayTheComputerSeatsAlike) {
    auto play = [](const std::string& bt) {
        TestTable table(MyGameMode::Master, {{.bot = true}, {.bot = true}}, bt);
        std::vector<std::string> lines;
        MatchRecorder::Instance().SetSink([&](std::string_view line) { lines.emplace_back(line); });
        table.screen->passTurns = true;
        table.StartTurn(1);
        table.Run(400);
        return lines;
    };
    Random drawing(5);
    const std::string bt = generateBotMoves(drawing, 20.0f);
    std::vector<std::string> first = play(bt);
    // Two empty records would also be equal, so the run must first show that plenty was recorded.
    EXPECT_GT(first.size(), 100u);
    EXPECT_EQ(first, play(bt));
}

TEST(LudoGameController, ComputerSeatsReactToALossWithEmojiEighteenForTheLoserAndTwoForTheOthers) {
    TestTable table(MyGameMode::Classic, {{}, {.bot = true}, {.bot = true}, {}});
    for (int emoji = 0; emoji < 20; ++emoji)
        table.Board().emojiSprites.push_back(std::make_shared<Sprite>());
    for (int seat = 1; seat <= 2; ++seat) {
        PlayerObject& bot = table.Seat(seat);
        bot.ChatBubble = &GameObject::Create("Bubble");
        bot.ChatBubble->AddComponent<Animator>().AddState("MessageBubbleAnimation", 1.0f);
        bot.ChatBubbleText = &GameObject::Create("Text", bot.ChatBubble);
        bot.ChatbubbleImage = &GameObject::Create("Image", bot.ChatBubble);
        bot.ChatbubbleImage->AddComponent<Image>();
        bot.ChatbubbleImage->SetActive(false);
    }
    // Seat 2 is the loser here. Seats 0 and 3 are not computer seats, so they were given no bubble
    // and take no part.
    table.Board().ShowBotReaction(2);
    table.Run(3.2f); // each bubble waits 0.5 to 1.5 s before the next one
    for (auto [seat, emoji] : {std::pair{1, 2}, std::pair{2, 18}}) {
        PlayerObject& bot = table.Seat(seat);
        EXPECT_FALSE(bot.ChatBubbleText->activeSelf()) << seat;
        EXPECT_TRUE(bot.ChatbubbleImage->activeSelf()) << seat;
        EXPECT_EQ(bot.ChatbubbleImage->GetComponent<Image>()->sprite,
                  table.Board().emojiSprites[size_t(emoji)])
            << seat;
        EXPECT_EQ(bot.ChatBubble->GetComponent<Animator>()->currentState(), "MessageBubbleAnimation") << seat;
    }
}

TEST(LudoGameController, ACaptureDuringAReactionShowsNoSecondReaction) {
    TestTable table(MyGameMode::Classic, {{}, {.bot = true}});
    table.Board().ShowBotReaction(0);
    // The flag drops at once and blocks further calls until the single computer seat's bubble has
    // had its wait of at most 1.5 s.
    EXPECT_FALSE(table.world.singleton<BotReactionState>().canCallReaction);
    table.Board().ShowBotReaction(1); // ignored
    table.Run(1.7f);
    EXPECT_TRUE(table.world.singleton<BotReactionState>().canCallReaction);
}

} // namespace
} // namespace dc

namespace dc {
namespace {

// The two ways a match with the home-entry condition locks for good.
struct LockCase {
    const char* name;
    MyGameMode mode;
    std::function<void(TestTable&)> setup;
    bool locked;
};

// The condition is lifted for both seats or for neither. In the second case the pair on 49 has
// only 50 ahead, which the seat's own other pair holds. In the third, one pawn of seat 0 in the
// yard is enough to keep the condition in force for seat 1 as well.
TEST(LudoGameController, ALockedBoardLiftsTheHomeEntryConditionAtTheNextHandOver) {
    const auto allOnFifty = [](TestTable& t, int seat) {
        for (int pawn = 0; pawn < 4; ++pawn)
            t.Place(seat, pawn, 50);
    };
    const LockCase cases[] = {
        {"every pawn waits on entry 50", MyGameMode::Quick,
         [&](TestTable& t) {
             allOnFifty(t, 0);
             allOnFifty(t, 1);
         },
         true},
        {"two joints on 49 and 50", MyGameMode::Master,
         [&](TestTable& t) {
             t.PlaceJoint(0, 0, 1, 49);
             t.PlaceJoint(0, 2, 3, 50);
             allOnFifty(t, 1);
         },
         true},
        {"a pawn in the yard can still enter", MyGameMode::Quick,
         [&](TestTable& t) {
             allOnFifty(t, 0);
             t.Place(0, 3, -1);
             allOnFifty(t, 1);
         },
         false},
    };
    for (const LockCase& c : cases) {
        TestTable table(c.mode);
        c.setup(table);
        table.StartTurn(1);
        for (int seat : {0, 1}) {
            EXPECT_EQ(table.Seat(seat).canEnterHome, c.locked) << c.name << " seat " << seat;
            EXPECT_EQ(table.Seat(seat).homeLockObjects->activeSelf(), !c.locked)
                << c.name << " seat " << seat;
        }
    }
}

} // namespace
} // namespace dc
