/*
 * Pins the rules of the profile record: how integers parse, how packs are found in a list, what a
 * new account starts with, and what reads and writes do to the cache. The first tests run static
 * functions over tables of cases. The others run inside a world, since they read its log and its
 * game state. Their records come from one helper, in the shape a loaded record has. Where a test
 * cares what went to the back-end, it ticks the world first and then looks in the log.
 */
#include "account/MyPlayerData.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Sprite.h"
#include "match/GameManager.h"
#include "match/StaticGameVariablesController.h"

#include <climits>
#include <gtest/gtest.h>

namespace dc {
namespace {

// Each pair is assigned rather than inserted, so a key given twice would keep its last value.
UserDataMap Record(std::initializer_list<std::pair<const std::string, std::string>> values) {
    UserDataMap map;
    for (const auto& [key, value] : values)
        map[key] = UserDataRecord{value, "", "Public"};
    return map;
}

TEST(MyPlayerDataParse, IntegersFollowOrdinaryParsingWithin32Bits) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    };
    // The limits are tested on both sides: 2147483647 parses and 2147483648 gives no value instead
    // of wrapping. Text left over after the digits refuses the whole value, so "12a" is not read
    // as 12, and a sign must touch its digits, so "- 1" fails.
    const Case cases[] = {
        {"42", 42},
        {" -7 ", -7},
        {"+3", 3},
        {"\t5\n", 5},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", {}},
        {"-2147483649", {}},
        {"99999999999999999999", {}},
        {"", {}},
        {"  ", {}},
        {"-", {}},
        {"1.5", {}},
        {"12a", {}},
        {"--1", {}},
        {"- 1", {}},
        {"1 2", {}},
        {"0x10", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MyPlayerData::ParseInt(c.text), c.expected) << '"' << c.text << '"';
}

TEST(MyPlayerDataPacks, OwnershipNeedsTheIndexBetweenApostrophes) {
    struct Case {
        const char* list;
        int index;
        bool owned;
    };
    // The apostrophes are part of the match: ";'13'" owns 13 but neither 1 nor 3. A pack listed
    // twice is still simply owned. "error;'4'" is the text UpdateBoughtEmojis builds for pack 4 on
    // an empty record, whose emoji list reads as "error".
    const Case cases[] = {
        {";'13'", 13, true},   {";'13'", 1, false},    {";'13'", 3, false},
        {";'3';'3'", 3, true}, {";'2';'0'", 0, true},  {";'2';'0'", 1, false},
        {"", 0, false},        {"error;'4'", 4, true}, {";'12';'3'", 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MyPlayerData::IsPackOwned(c.list, c.index), c.owned) << c.list << " " << c.index;
}

TEST(MyPlayerDataInitial, SocialAndGuestAccountsDifferInCoinsAndAvatar) {
    for (bool fb : {false, true}) {
        UserDataUpdate initial = MyPlayerData::InitialUserData(fb);
        EXPECT_EQ(initial.at("Coins"), fb ? "10000" : "2500");
        EXPECT_EQ(initial.at("AvatarIndex"), fb ? "fb" : "0");
        for (const char* key : {"TotalEarnings", "GamesPlayed", "TwoPlayerWins", "FourPlayerWins"})
            EXPECT_EQ(initial.at(key), "0") << key;
        EXPECT_EQ(initial.at("Chats"), "");
        EXPECT_EQ(initial.at("Emoji"), "");
        EXPECT_EQ(initial.at("TitleFirstLogin"), "1");
        // The stamp has 18 digits, so it is read as a 64-bit number; ParseInt would refuse it.
        EXPECT_GT(std::stoll(initial.at("FortuneWheelLastFreeTime")), 638396640000000000LL);
        // Ten keys: coins, avatar, four counters, two pack lists, the first-login mark and the
        // wheel's time stamp.
        EXPECT_EQ(initial.size(), 10u) << "PlayerName and FreeGift are not part of it";
    }
}

// The scope refers to the world, so the world must stay declared first: it is then built before
// the scope and destroyed after it. Each test gets a fresh fixture and with it an empty log, which
// the checks for absent messages rely on.
class MyPlayerDataWorld : public ::testing::Test {
protected:
    MyPlayerDataWorld() : world(Options()), scope(world) {}
    static WorldOptions Options() {
        WorldOptions options;
        options.logToConsole = false;
        return options;
    }
    World world;
    World::Scope scope;
};

TEST_F(MyPlayerDataWorld, EmptyRecordBeforeTheFirstLoad) {
    MyPlayerData empty;
    EXPECT_FALSE(empty.data.has_value());
    // Without a record the fallbacks differ by getter: the games count is -1 while coins are 0,
    // and the emoji list is "error" while the chat list is empty.
    EXPECT_EQ(empty.GetPlayedGamesCount(), -1);
    EXPECT_EQ(empty.GetCoins(), 0);
    EXPECT_EQ(empty.GetEmoji(), "error");
    EXPECT_EQ(empty.GetPlayerName(), "Error");
    EXPECT_EQ(empty.GetChats(), "");
}

TEST_F(MyPlayerDataWorld, TypedGettersReadTheRecord) {
    MyPlayerData record(Record({{"Coins", " 2500 "},
                                {"GamesPlayed", "7"},
                                {"TotalEarnings", "-40"},
                                {"TwoPlayerWins", "3"},
                                {"FourPlayerWins", "bad"},
                                {"Emoji", ";'1'"},
                                {"PlayerName", "Guest123456"},
                                {"AvatarIndex", "fb"}}),
                        false);
    EXPECT_EQ(record.GetCoins(), 2500);
    EXPECT_EQ(record.GetPlayedGamesCount(), 7);
    EXPECT_EQ(record.GetTotalEarnings(), -40);
    EXPECT_EQ(record.GetTwoPlayerWins(), 3);
    // The inner catch checks the message and then rethrows, because EXPECT_THROW must still see
    // the exception leave the block. The other getters work on this same record: one damaged value
    // fails only the reads that need it.
    EXPECT_THROW(
        {
            try {
                record.GetFourPlayerWins();
            } catch (const PlayerDataError& error) {
                EXPECT_STREQ(error.what(), "Profile value of FourPlayerWins is not a 32-bit integer: bad");
                throw;
            }
        },
        PlayerDataError);
    EXPECT_EQ(record.GetEmoji(), ";'1'");
    EXPECT_EQ(record.GetPlayerName(), "Guest123456");
    EXPECT_EQ(record.GetAvatarIndex(), "fb");
}

TEST_F(MyPlayerDataWorld, WritePathOverwritesCachedKeysOnly) {
    MyPlayerData record(Record({{"Coins", "2500"}}), false);
    // Coins is cached and goes from 2500 to 1500; FreeGift is not, so it is sent but stays out of
    // the cache.
    record.UpdateUserData({{"Coins", "1500"}, {"FreeGift", "638396640000000000"}});
    EXPECT_EQ(record.GetCoins(), 1500);
    EXPECT_EQ(record.data->count("FreeGift"), 0u);

    MyPlayerData empty;
    // An absent record has no cached keys to overwrite, so the write must not turn it into one
    // that looks loaded.
    empty.UpdateUserData({{"Coins", "1500"}});
    EXPECT_FALSE(empty.data.has_value());

    // No back-end is configured here: the write still goes out, and its failure is logged.
    world.tick();
    EXPECT_TRUE(world.log().Contains("Data updated error No back-end is configured"));
}

// A damaged balance must not be replaced by one counted from 0: the write stops, the record
// keeps its text and nothing goes to the back-end.
TEST_F(MyPlayerDataWorld, ADamagedIntegerStopsTheWriteThatNeededIt) {
    MyPlayerData record(Record({{"Coins", "12x"}, {"GamesPlayed", "3"}}), false);
    // The games count alone would give 3 + 1 = 4, but reading the coins throws before the update
    // is complete. Neither key may change, or the game would be counted without its coins.
    bool written = record.UpdateFrom([&] {
        return UserDataUpdate{{"GamesPlayed", std::to_string(record.GetPlayedGamesCount() + 1)},
                              {"Coins", std::to_string(record.GetCoins() + 100)}};
    });
    EXPECT_FALSE(written);
    EXPECT_EQ(record.data->at("Coins").Value, "12x");
    EXPECT_EQ(record.data->at("GamesPlayed").Value, "3");
    EXPECT_TRUE(
        world.log().Contains("Profile value of Coins is not a 32-bit integer: 12x; nothing was written"));
    world.tick();
    // A write that had gone out would have logged "Data updated error" by now, as in the write
    // path test, so the missing prefix shows that nothing was sent.
    EXPECT_FALSE(world.log().Contains("Data updated"));

    // The damaged balance does not lock the record: an update that never reads it still goes
    // through.
    EXPECT_TRUE(record.UpdateFrom([&] { return UserDataUpdate{{"GamesPlayed", "4"}}; }));
    EXPECT_EQ(record.data->at("GamesPlayed").Value, "4");
}

TEST_F(MyPlayerDataWorld, FirstFreeGiftIsNotAddedToTheCache) {
    MyPlayerData record(Record({{"Coins", "2500"}}), false);
    // The stamp is written through the normal write path, which adds no keys, so another call
    // before the next load would find the key missing and write a new stamp.
    std::string first = record.GetLastGiftTime();
    EXPECT_GT(std::stoll(first), 638396640000000000LL);
    EXPECT_EQ(record.data->count("FreeGift"), 0u) << "still missing until the next load";

    MyPlayerData withGift(Record({{"FreeGift", "638396640000000000"}}), false);
    EXPECT_EQ(withGift.GetLastGiftTime(), "638396640000000000");
}

TEST_F(MyPlayerDataWorld, TheOwnRecordSetsTheShownNameAndAvatar) {
    GameObject& holder = GameObject::Create(StaticGameVariablesController::kElementName);
    auto& table = holder.AddComponent<StaticGameVariablesController>();
    for (const char* name : {"avatar0", "avatar1"})
        table.avatars.push_back(Sprite::Filled(name, 2, 2, Color{}));
    GameManager& gameManager = GameManager::Instance();
    gameManager.facebookAvatar = Sprite::Filled("picture", 2, 2, Color{});

    struct Case {
        const char* avatarIndex;
        std::shared_ptr<Sprite> expected;
    };
    // Neighbouring cases expect different sprites, so none can pass on the avatar left by the one
    // before. The last case leaves avatar0 shown, which the checks below start from.
    const Case cases[] = {
        {"1", table.avatars[1]}, {"fb", gameManager.facebookAvatar}, {"0", table.avatars[0]}};
    for (const Case& c : cases) {
        MyPlayerData own(Record({{"AvatarIndex", c.avatarIndex}, {"PlayerName", "Ann"}}), true);
        EXPECT_EQ(gameManager.avatarMy, c.expected) << c.avatarIndex;
        EXPECT_EQ(gameManager.nameMy, "Ann");
    }
    EXPECT_TRUE(world.log().Contains("MY DATA LOADED"));

    // An index outside the table keeps the shown avatar; another player's record changes nothing.
    MyPlayerData(Record({{"AvatarIndex", "7"}, {"PlayerName", "Bo"}}), true);
    // Index 7 lies outside the table of two, yet the name still changes: name and avatar are set
    // independently.
    EXPECT_EQ(gameManager.avatarMy, table.avatars[0]);
    EXPECT_EQ(gameManager.nameMy, "Bo");
    MyPlayerData(Record({{"AvatarIndex", "1"}, {"PlayerName", "Cy"}}), false);
    EXPECT_EQ(gameManager.avatarMy, table.avatars[0]);
    EXPECT_EQ(gameManager.nameMy, "Bo");
}

} // namespace
} // namespace dc
