#include "server/common/Random.h"
#include "server/redis/TestRedis.h"
#include "server/relay/RedisLobbyDirectory.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace dc::server;
using dc::wire::Value;

namespace {

// Two relay nodes, each with its own connection, on the Redis of scripts/with-redis, under a
// prefix of their own so that parallel tests never meet.
class RedisLobbyDirectoryTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string url = TestRedisUrl();
        if (url.empty()) GTEST_SKIP() << "DC_TEST_REDIS_URL not set: run through scripts/with-redis";
        firstRedis = std::make_unique<RedisConnection>(url);
        secondRedis = std::make_unique<RedisConnection>(url);
        first = std::make_unique<RedisLobbyDirectory>(*firstRedis, prefix);
        second = std::make_unique<RedisLobbyDirectory>(*secondRedis, prefix);
    }

    void TearDown() override {
        if (firstRedis) DeleteTestKeys(firstRedis->address(), prefix);
    }

    static RoomListing Room(const std::string& name, int players, dc::wire::Properties properties = {}) {
        RoomListing listing;
        listing.name = name;
        listing.playerCount = players;
        listing.maxPlayers = 4;
        listing.customProperties = std::move(properties);
        return listing;
    }

    std::string prefix = "dc-test-lobby:" + RandomHex(8);
    std::unique_ptr<RedisConnection> firstRedis, secondRedis;
    std::unique_ptr<RedisLobbyDirectory> first, second;
};

TEST_F(RedisLobbyDirectoryTest, ARoomPublishedOnOneNodeIsListedAndJoinedOnTheOther) {
    RoomListing room = Room("ROOM-A", 1, {{"bet", Value(500)}, {"mode", Value("classic")}});
    room.lobbyKeys = {"bet"};
    first->Publish(room);

    std::vector<RoomListing> listed = second->VisibleRooms();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "ROOM-A");
    EXPECT_EQ(listed[0].playerCount, 1);
    EXPECT_EQ(listed[0].maxPlayers, 4);
    EXPECT_EQ(listed[0].customProperties, room.customProperties);
    EXPECT_EQ(listed[0].lobbyKeys, room.lobbyKeys);
    EXPECT_EQ(second->FindRandom({{"bet", Value(500)}}, 4), "ROOM-A");
    EXPECT_EQ(second->FindRandom({{"bet", Value(100)}}, 4), std::nullopt);
    EXPECT_EQ(second->FindRandom({}, 2), std::nullopt);

    // A node republishes its room as it fills; the other sees it full.
    first->Publish(Room("ROOM-A", 4, room.customProperties));
    EXPECT_EQ(second->FindRandom({}, 0), std::nullopt);
    second->Withdraw("ROOM-A");
    EXPECT_TRUE(first->VisibleRooms().empty());
}

TEST_F(RedisLobbyDirectoryTest, RandomJoinsFillTheOldestRoomWhicheverNodeHoldsIt) {
    second->Publish(Room("OLDEST", 1));
    first->Publish(Room("NEWER", 1));
    // Republishing keeps a room's place in the order.
    second->Publish(Room("OLDEST", 2));
    EXPECT_EQ(first->FindRandom({}, 4), "OLDEST");
    EXPECT_EQ(second->FindRandom({}, 4), "OLDEST");

    RoomListing closed = Room("OLDEST", 2);
    closed.isOpen = false;
    second->Publish(closed);
    EXPECT_EQ(first->FindRandom({}, 4), "NEWER");
    // Closed rooms are still listed; hidden and unlisted ones are not.
    RoomListing hidden = Room("HIDDEN", 1);
    hidden.isVisible = false;
    RoomListing unlisted = Room("UNLISTED", 1);
    unlisted.isListed = false;
    first->Publish(hidden);
    first->Publish(unlisted);
    EXPECT_EQ(second->VisibleRooms().size(), 2u);
    EXPECT_EQ(second->FindRandom({}, 4), "NEWER");
}

// A random join reads the index of its first expected property, oldest first; a room that no
// longer has that value, or is full, or gone, is not found there.
TEST_F(RedisLobbyDirectoryTest, ARandomJoinFindsTheOldestRoomWithItsLobbyProperty) {
    auto keyed = [](const std::string& name, int players, const std::string& key, int maxPlayers = 4) {
        RoomListing listing = Room(name, players, {{"m", Value(key)}, {"bt", Value("123")}});
        listing.lobbyKeys = {"m"};
        listing.maxPlayers = maxPlayers;
        return listing;
    };
    first->Publish(keyed("TWO-A", 1, "ClassicTwoPlayer500", 2));
    second->Publish(keyed("FOUR-A", 1, "ClassicFourPlayer500"));
    second->Publish(keyed("FOUR-B", 2, "ClassicFourPlayer500"));
    EXPECT_EQ(first->FindRandom({{"m", Value("ClassicFourPlayer500")}}, 0), "FOUR-A");
    EXPECT_EQ(first->FindRandom({{"m", Value("ClassicTwoPlayer500")}}, 0), "TWO-A");
    EXPECT_EQ(first->FindRandom({{"m", Value("ClassicTwoPlayer500")}}, 4), std::nullopt);
    EXPECT_EQ(first->FindRandom({{"m", Value("ClassicFourPlayer500")}, {"bt", Value("9")}}, 0), std::nullopt);
    EXPECT_EQ(first->FindRandom({{"m", Value("ClassicFourPlayer100")}}, 0), std::nullopt);
    EXPECT_EQ(first->FindRandom({}, 0), "TWO-A");

    // FOUR-A's match key changes, FOUR-B fills, TWO-A goes.
    second->Publish(keyed("FOUR-A", 1, "QuickFourPlayer500"));
    second->Publish(keyed("FOUR-B", 4, "ClassicFourPlayer500"));
    first->Withdraw("TWO-A");
    EXPECT_EQ(first->FindRandom({{"m", Value("ClassicFourPlayer500")}}, 0), std::nullopt);
    EXPECT_EQ(first->FindRandom({{"m", Value("QuickFourPlayer500")}}, 0), "FOUR-A");
    EXPECT_EQ(first->FindRandom({{"m", Value("ClassicTwoPlayer500")}}, 0), std::nullopt);
    EXPECT_EQ(first->FindRandom({}, 0), "FOUR-A");
    // The stale entries were taken out of the index as the search met them.
    EXPECT_EQ(firstRedis->Command({"ZCARD", prefix + ":open:m=sClassicFourPlayer500"}).integer, 0);
}

TEST(RedisConnection, NamesTheFaultOfABadAddress) {
    EXPECT_THROW(RedisConnection("http://cache:6379"), RedisError);
    EXPECT_THROW(RedisConnection("unix:///nonexistent/redis.sock"), RedisError);
}

} // namespace
