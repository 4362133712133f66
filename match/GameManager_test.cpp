/*
 * Checks the shared match record and the player objects through their public interface. Each
 * GameManager test opens a World and a World::Scope first, because Instance() answers for the
 * world that is current. The record tests cover its identity across a scene change and what a
 * reset clears or keeps. The PlayerObject tests cover how an id marks a computer seat and the
 * bounds of invented statistics.
 */
#include "engine/core/World.h"
#include "match/GameManager.h"
#include "match/PlayerObject.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

TEST(GameManager, OneRecordPerWorldForItsWholeLife) {
    World world;
    World::Scope scope(world);
    // Taken before the scene change and the tick, so a record rebuilt along with the scene would
    // show up as a different address.
    GameManager& first = GameManager::Instance();
    world.scenes().Register("Empty", [](World&) {});
    world.scenes().LoadScene("Empty");
    world.tick();
    EXPECT_EQ(&GameManager::Instance(), &first);
    World other;
    // The inner scope makes the second world current while the first is still alive, so the two
    // records can be compared.
    World::Scope otherScope(other);
    EXPECT_NE(&GameManager::Instance(), &first);
}

TEST(GameManager, ResetAllDataKeepsTheMatchConfigurationAndSequences) {
    World world;
    World::Scope scope(world);
    GameManager& game = GameManager::Instance();
    game.mode = MyGameMode::Quick;
    game.type = MyGameType::FourPlayer;
    game.payoutCoins = 500;
    game.botDiceValues = {3};
    game.botDelays = {2.0f};
    // These flags are moved away from their defaults first, as the checks after the reset would
    // otherwise pass without it.
    game.gameSceneStarted = game.offlineMode = game.stopTimer = game.opponentDisconnected = true;
    game.opponentActive = false;
    game.readyPlayersCount = 4;
    game.currentPlayersCount = 3;
    game.opponentsIDs[1] = "x";
    game.opponentsNames[2] = "y";

    game.resetAllData();
    EXPECT_EQ(game.mode, MyGameMode::Quick);
    EXPECT_EQ(game.type, MyGameType::FourPlayer);
    EXPECT_EQ(game.payoutCoins, 500);
    EXPECT_EQ(game.botDiceValues, std::vector<int>{3});
    EXPECT_EQ(game.botDelays, std::vector<float>{2.0f});
    EXPECT_FALSE(game.gameSceneStarted || game.offlineMode || game.stopTimer || game.opponentDisconnected);
    EXPECT_TRUE(game.opponentActive);
    EXPECT_EQ(game.readyPlayersCount, 1);
    EXPECT_EQ(game.currentPlayersCount, 0);
    EXPECT_EQ(game.opponentsIDs, (std::array<std::string, 3>{}));
    EXPECT_EQ(game.opponentsNames, (std::array<std::string, 3>{}));
}

TEST(PlayerObject, AnIdContainingBotAnywhereIsAComputerSeat) {
    // The mark is case-sensitive and includes the underscore: "x_BOTy" matches in the middle,
    // while "BOT" and "_bot1" do not.
    const std::pair<const char*, bool> cases[] = {{"_BOT0", true}, {"x_BOTy", true}, {"ABC_BOT", true},
                                                  {"BOT", false},  {"_bot1", false}, {"A1B2", false}};
    for (auto [id, bot] : cases)
        EXPECT_EQ(PlayerObject("n", id, nullptr).isBot, bot) << id;
}

TEST(PlayerObject, InventedStatisticsLieInTheirRanges) {
    // A fixed seed keeps the 50 draws repeatable. The upper bounds are exclusive, so GamesPlayed
    // may be 999 but not 1000.
    Random local(9);
    for (int draw = 0; draw < 50; ++draw) {
        UserDataMap stats = PlayerObject::InventedBotStatistics(local);
        auto value = [&](const char* key) { return std::stoi(stats.at(key).Value); };
        EXPECT_TRUE(value("GamesPlayed") >= 500 && value("GamesPlayed") < 1000);
        EXPECT_TRUE(value("TwoPlayerWins") >= 1 && value("TwoPlayerWins") < 250);
        EXPECT_TRUE(value("FourPlayerWins") >= 1 && value("FourPlayerWins") < 250);
        EXPECT_TRUE(value("TotalEarnings") >= 1000000 && value("TotalEarnings") < 5000000);
        EXPECT_EQ(value("TotalEarnings") % 100, 0);
        EXPECT_TRUE(value("Coins") >= 100 && value("Coins") < 1000000);
    }
}

} // namespace
} // namespace dc
