/*
 * Tests the shared text through a round trip, a precision case and a set of malformed inputs.
 * Where GameManager is involved, a world is created and its scope entered first, because
 * Instance() reads the current world.
 */
#include "engine/core/World.h"
#include "match/BotMoves.h"
#include "match/GameManager.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

// A fixed seed keeps the draws repeatable from run to run.
WorldOptions Seeded(std::uint64_t seed) {
    WorldOptions options;
    options.seed = seed;
    options.logToConsole = false;
    return options;
}

TEST(BotMoves, GeneratedTextHasTheFormatAndReadsBackToTheSameNumbers) {
    World world(Seeded(7));
    World::Scope scope(world);
    const std::string bt = generateBotMoves(world.random(), 20.0f);

    ASSERT_EQ(std::count(bt.begin(), bt.end(), ';'), 1);
    // Each half of 100 values has 99 commas, 198 in total.
    EXPECT_EQ(std::count(bt.begin(), bt.end(), ','), 2 * (kBotSequenceLength - 1));
    EXPECT_NE(bt.back(), ',');
    std::optional<BotSequences> read = ParseBotMoves(bt);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->diceValues.size(), size_t(kBotSequenceLength));
    ASSERT_EQ(read->delays.size(), size_t(kBotSequenceLength));
    for (int value : read->diceValues)
        EXPECT_TRUE(value >= 1 && value <= 6);
    // A player time of 20 puts the delays between 20 / 10 and 20 / 8.
    for (float delay : read->delays)
        EXPECT_TRUE(delay >= 2.0f && delay <= 2.5f) << delay;
    // Writing what was read gives the same text: every device reads the same numbers.
    EXPECT_EQ(FormatBotMoves(*read), bt);

    GameManager& game = GameManager::Instance();
    ASSERT_TRUE(extractBotMoves(bt, game));
    EXPECT_EQ(game.botDiceValues, read->diceValues);
    EXPECT_EQ(game.botDelays, read->delays);
}

TEST(BotMoves, DelaysUseAPointAndAtMostSevenSignificantDigits) {
    BotSequences sequences{{1, 6}, {2.0f, 2.123456789f}};
    // A whole number is written without a point, so 2.0f becomes "2", and the longer delay is
    // rounded at its seventh digit.
    EXPECT_EQ(FormatBotMoves(sequences), "1,6;2,2.123457");
}

TEST(BotMoves, MalformedTextIsRejectedAndLeavesTheSequences) {
    // In order: empty text, no semicolon, a value of 7, a letter, unequal halves, no delays, no
    // dice values, an empty piece and a negative delay.
    const char* bad[] = {"",     "1,2,3", "1,7;2.0,2.0", "1,x;2,2", "1,2;2.0",
                         "1,2;", ";2.0",  "1,,2;2,2,2",  "1,2;2,-1"};
    World world(Seeded(0));
    World::Scope scope(world);
    GameManager& game = GameManager::Instance();
    // Known values are set beforehand, so that a rejected text overwriting the dice values would
    // show in the last check.
    game.botDiceValues = {4};
    game.botDelays = {2.0f};
    for (const char* text : bad) {
        EXPECT_FALSE(ParseBotMoves(text)) << text;
        EXPECT_FALSE(extractBotMoves(text, game)) << text;
    }
    EXPECT_EQ(game.botDiceValues, std::vector<int>{4});
}

} // namespace
} // namespace dc
