/*
 * Runs three relay servers in one process on one Redis and drives them with network clients,
 * checking that the nodes behave as one relay. A test picks the node a client connects to, asks
 * for a room, and pumps the clients until the expected callback shows up in what they recorded.
 * Where a room lands follows from the loads in the nodes' heartbeats, so tests that depend on it
 * first wait out two beats of 100 ms. The last test speaks the wire protocol directly, to see the
 * order of the answers.
 */
#include "platform/relay/EnetClientConnection.h"
#include "server/common/Random.h"
#include "server/redis/TestRedis.h"
#include "server/relay/RelayTestKit.h"
#include "wire/SessionMessages.h"

namespace dc::server::testing {
namespace {

using namespace std::chrono_literals;

// Three relay nodes on one Redis (scripts/with-redis), under a key prefix of their own so that
// parallel tests never meet; clients connect to the node a test names.
class RelayClusterTest : public RelayFixture {
protected:
    // Starts the nodes one after another with the same token key, application id and Redis prefix,
    // which is what makes them one cluster. Without a Redis URL the test is skipped before a node
    // exists, and TearDown still runs.
    void SetUp() override {
        redisUrl = TestRedisUrl();
        if (redisUrl.empty()) GTEST_SKIP() << "DC_TEST_REDIS_URL not set: run through scripts/with-redis";
        for (int i = 0; i < 3; ++i) {
            RelayServerOptions options;
            options.tokenKey = kKey;
            options.appId = kAppId;
            options.transport.hosts = 1;
            options.redisUrl = redisUrl;
            options.redisPrefix = prefix;
            // A short beat keeps the waits short: 250 ms covers two full beats, so a load that
            // changed just after one beat has gone out with the next.
            options.heartbeat = 100ms;
            nodes.push_back(std::make_unique<RelayServer>());
            ports.push_back(nodes.back()->Start(options));
            // Start returns 0 when the transport could not start, and a test with a node missing
            // would place rooms differently.
            ASSERT_NE(ports.back(), 0);
        }
        // Every node has seen every other one's heartbeat.
        std::this_thread::sleep_for(250ms);
    }

    // Clients go before the servers they talk to, and the keys go last, because a stopping node
    // still writes its clean-up to Redis.
    void TearDown() override {
        clients_.clear();
        nodes.clear();
        if (!redisUrl.empty()) DeleteTestKeys(redisUrl, prefix);
    }

    // port_ is what the fixture's Connected dials, so it has to be set first. Tests hold the
    // returned reference across later calls, so the client must stay where it is while others are
    // added.
    TestClient& OnNode(int node, const std::string& id) {
        port_ = ports[node];
        TestClient& c = Connected(id);
        return c;
    }

    // With two seats, the creator and one more player fill the room, which lets a test reach the
    // full state with a single join. The property is named for the lobby too, so it is part of the
    // room's lobby entry.
    static RelayRoomOptions RandomRoom() {
        RelayRoomOptions options;
        options.maxPlayers = 2;
        options.customRoomProperties = {{"m", wire::Value("ClassicTwoPlayer500")}};
        options.customRoomPropertiesForLobby = {"m"};
        return options;
    }

    std::string redisUrl;
    // The random part is drawn for each fixture object, so a run does not find keys that an
    // earlier one left behind.
    std::string prefix = "dc-test-cluster:" + RandomHex(8);
    std::vector<std::unique_ptr<RelayServer>> nodes;
    std::vector<uint16_t> ports;
};

// Node 0 carries the watcher and A, node 1 carries B, and node 2 nobody. With loads of 2, 1 and 0,
// PlaceRoom on node 0 picks node 2, since 0 * 10 is below 2 * 9.
TEST_F(RelayClusterTest, PlayersOfTwoNodesMeetInARandomRoomOnTheThirdAndEveryLobbyListsIt) {
    TestClient& watcher = OnNode(0, "L");
    ASSERT_TRUE(watcher.client.JoinLobby());
    ASSERT_TRUE(PumpUntil([&] { return watcher.client.InLobby(); }));
    TestClient& a = OnNode(0, "A");
    TestClient& b = OnNode(1, "B");
    ASSERT_TRUE(
        PumpUntil([&] { return nodes[0]->connectedPeers() == 2 && nodes[1]->connectedPeers() == 1; }));
    std::this_thread::sleep_for(250ms); // the loads reach every node

    // No room exists yet, so the random join has to fail before A creates one.
    ASSERT_TRUE(a.client.JoinRandomRoom({{"m", "ClassicTwoPlayer500"}}));
    ASSERT_TRUE(PumpUntil([&] { return a.seen.SawPrefix("random-failed:"); }));
    // The emptiest node gets the new room, and the creator moves there with its token.
    ASSERT_TRUE(a.client.CreateRoom("", RandomRoom()));
    ASSERT_TRUE(PumpUntil([&] { return a.seen.Saw("joined"); })) << ::testing::PrintToString(a.seen.lines);
    EXPECT_TRUE(a.seen.Saw("created"));
    EXPECT_EQ(a.client.settings().port, ports[2]);
    // The move to the third node must look like one uninterrupted session to the game, although
    // the client changes servers underneath.
    EXPECT_FALSE(a.seen.Saw("disconnected"));
    const std::string room = a.client.CurrentRoom()->name;
    // The watcher sits on node 0 and the room on node 2, so this entry can only have come through
    // the published lobby change.
    ASSERT_TRUE(PumpUntil([&] {
        return std::any_of(watcher.client.RoomList().begin(), watcher.client.RoomList().end(),
                           [&](const RelayRoomInfo& r) { return r.name == room && r.playerCount == 1; });
    }));

    // The directory names a room on node 2, so node 1 answers with a redirect to a join by name; B
    // must end up in A's room without seeing a failed random join.
    ASSERT_TRUE(b.client.JoinRandomRoom({{"m", "ClassicTwoPlayer500"}}));
    ASSERT_TRUE(PumpUntil([&] { return b.seen.Saw("joined") && a.seen.Saw("entered:B"); }))
        << ::testing::PrintToString(b.seen.lines);
    EXPECT_EQ(b.client.CurrentRoom()->name, room);
    EXPECT_EQ(b.client.settings().port, ports[2]);
    EXPECT_FALSE(b.seen.SawPrefix("random-failed:5"));
    // Both players have left the nodes they first connected to, and node 2 counts only them.
    EXPECT_EQ(nodes[2]->connectedPeers(), 2u);
    ASSERT_TRUE(b.client.RaiseEvent(50, wire::Value(7)));
    ASSERT_TRUE(PumpUntil([&] { return a.seen.eventInts == std::vector<int32_t>{7}; }));
    // Full now: the lobby on the first node shows two players, and no third player gets in.
    ASSERT_TRUE(PumpUntil([&] {
        return std::any_of(watcher.client.RoomList().begin(), watcher.client.RoomList().end(),
                           [&](const RelayRoomInfo& r) { return r.name == room && r.playerCount == 2; });
    }));
    TestClient& c = OnNode(1, "C");
    ASSERT_TRUE(c.client.JoinRandomRoom({{"m", "ClassicTwoPlayer500"}}));
    EXPECT_TRUE(PumpUntil([&] { return c.seen.Saw("random-failed:5:random join failed"); }));
}

// An unlisted room stays out of the lobby lists, but its name is claimed in the shared directory,
// so a create elsewhere is refused and a lookup or join by name works.
TEST_F(RelayClusterTest, APrivateRoomIsFoundAndJoinedByItsCodeFromAnyNodeAndItsNameIsTakenEverywhere) {
    TestClient& owner = OnNode(0, "O");
    RelayRoomOptions options;
    options.maxPlayers = 4;
    options.isListed = false;
    options.customRoomProperties = {{"pc", wire::Value(2000)}};
    options.customRoomPropertiesForLobby = {"pc"};
    ASSERT_TRUE(owner.client.CreateRoom("12345678", options));
    ASSERT_TRUE(PumpUntil([&] { return owner.seen.Saw("joined"); }));
    // The home is read back rather than assumed: nodes 1 and 2 both have load 0, and on a tie
    // PlaceRoom keeps the one whose id sorts first.
    const uint16_t home = owner.client.settings().port;

    for (int node = 0; node < 3; ++node) {
        if (ports[node] == home) continue;
        TestClient& taker = OnNode(node, "T" + std::to_string(node));
        ASSERT_TRUE(taker.client.CreateRoom("12345678", RelayRoomOptions{}));
        EXPECT_TRUE(PumpUntil([&] { return taker.seen.SawPrefix("create-failed:1:"); })) << node;
    }
    // The friend must not be on the room's own node, or the lookup and the join would be answered
    // from memory without going through Redis.
    int friendNode = ports[0] == home ? 1 : 0;
    TestClient& friendOf = OnNode(friendNode, "F");
    ASSERT_TRUE(friendOf.client.FindRoom("12345678"));
    ASSERT_TRUE(PumpUntil([&] { return friendOf.seen.Saw("found:12345678"); }));
    ASSERT_TRUE(friendOf.client.FindRoom("87654321"));
    ASSERT_TRUE(PumpUntil([&] { return friendOf.seen.SawPrefix("not-found:87654321"); }));
    ASSERT_TRUE(friendOf.client.JoinRoom("12345678"));
    ASSERT_TRUE(PumpUntil([&] { return friendOf.seen.Saw("joined") && owner.seen.Saw("entered:F"); }));
    EXPECT_EQ(friendOf.client.settings().port, home);
    EXPECT_EQ(friendOf.client.CurrentRoom()->customProperties.at("pc"), wire::Value(2000));
}

// Covers both ways a node goes: a made-up node that is registered but has no heartbeat, and a real
// one that is stopped and cleans up after itself.
TEST_F(RelayClusterTest, TheLobbiesForgetTheRoomsOfANodeThatDiedAndOfOneThatStopped) {
    TestClient& watcher = OnNode(0, "L");
    ASSERT_TRUE(watcher.client.JoinLobby());
    ASSERT_TRUE(PumpUntil([&] { return watcher.client.InLobby(); }));
    TestClient& a = OnNode(1, "A");
    std::this_thread::sleep_for(250ms); // the loads reach every node: the room goes to the third
    ASSERT_TRUE(a.client.CreateRoom("", RandomRoom()));
    ASSERT_TRUE(PumpUntil([&] { return a.seen.Saw("joined"); }));
    ASSERT_EQ(a.client.settings().port, ports[2]);
    const std::string room = a.client.CurrentRoom()->name;
    const auto listed = [&](const std::string& name) {
        return std::any_of(watcher.client.RoomList().begin(), watcher.client.RoomList().end(),
                           [&](const RelayRoomInfo& r) { return r.name == name; });
    };
    ASSERT_TRUE(PumpUntil([&] { return listed(room); }));

    // A node that dies says nothing: its heartbeat key lapses, and a live node cleans up after it.
    RedisConnection redis(redisUrl);
    RoomListing ghost;
    ghost.name = "GHOST";
    ghost.maxPlayers = 2;
    ghost.node = "dead-node";
    // This is the key RelayCluster::Directory builds for version 1.4. The clean-up walks the set
    // of known versions, so it reaches the ghost only when a client has already opened that
    // version.
    RedisLobbyDirectory directory(redis, prefix + ":relay:v:1.4");
    ASSERT_TRUE(directory.Claim("GHOST", "dead-node"));
    directory.Publish(ghost);
    // The node is registered last: from here on a live node may declare it dead, and a clean-up
    // that ran before the claim would have nothing to remove.
    redis.Command({"SADD", prefix + ":relay:nodes", "dead-node"});
    ASSERT_TRUE(PumpUntil([&] { return directory.NamesOf("dead-node").empty(); }));
    EXPECT_EQ(directory.Find("GHOST"), std::nullopt);
    EXPECT_FALSE(listed("GHOST"));

    const uint16_t home = a.client.settings().port;
    int survivor = 0;
    // Destroying the server runs its Stop, which withdraws its rooms. The room was asserted to be
    // on ports[2], so survivor becomes 1, while node 0 keeps the watcher.
    for (int i = 0; i < int(nodes.size()); ++i)
        if (ports[i] == home)
            nodes[i].reset();
        else if (i != 0)
            survivor = i;
    ASSERT_TRUE(PumpUntil([&] { return !listed(room); }));
    TestClient& late = OnNode(survivor, "Z");
    // The room had a free seat until its node stopped, so a failed join shows that the shared
    // directory has dropped it, not just the watcher's list.
    ASSERT_TRUE(late.client.JoinRandomRoom({{"m", "ClassicTwoPlayer500"}}));
    EXPECT_TRUE(PumpUntil([&] { return late.seen.Saw("random-failed:5:random join failed"); }));
}

// Players asking one node for a random room at once are given the same oldest room by the
// directory; the one that no longer fits asks again and gets the next room.
TEST_F(RelayClusterTest, PlayersJoiningAtRandomAtOnceFillTheOldestRoomsInTurn) {
    // The wait that follows gives the remaining node time to see that the others have gone;
    // otherwise it could still place a room on one of them.
    nodes[1].reset(); // one node: every room is made where it is asked for
    nodes[2].reset();
    std::this_thread::sleep_for(250ms);
    TestClient& first = OnNode(0, "A");
    ASSERT_TRUE(first.client.CreateRoom("", RandomRoom()));
    ASSERT_TRUE(PumpUntil([&] { return first.seen.Saw("joined"); }));
    TestClient& second = OnNode(0, "D");
    ASSERT_TRUE(second.client.CreateRoom("", RandomRoom()));
    ASSERT_TRUE(PumpUntil([&] { return second.seen.Saw("joined"); }));

    TestClient& b = OnNode(0, "B");
    TestClient& c = OnNode(0, "C");
    // Neither request waits for the other. Both lookups may name A's room; whoever enters first
    // makes it 2 of 2, and the other finds no seat, reads the directory again and gets D's room.
    ASSERT_TRUE(b.client.JoinRandomRoom({{"m", "ClassicTwoPlayer500"}}));
    ASSERT_TRUE(c.client.JoinRandomRoom({{"m", "ClassicTwoPlayer500"}}));
    ASSERT_TRUE(PumpUntil([&] {
        return (b.seen.Saw("joined") || b.seen.SawPrefix("random-failed")) &&
               (c.seen.Saw("joined") || c.seen.SawPrefix("random-failed"));
    }));
    EXPECT_TRUE(b.seen.Saw("joined")) << ::testing::PrintToString(b.seen.lines);
    EXPECT_TRUE(c.seen.Saw("joined")) << ::testing::PrintToString(c.seen.lines);
    // Which of the two came first is left open, as long as each room received one of them.
    EXPECT_TRUE(first.seen.Saw("entered:B") || first.seen.Saw("entered:C"));
    EXPECT_TRUE(second.seen.Saw("entered:B") || second.seen.Saw("entered:C"));
}

// A node asks Redis before it answers a room request; what the player sends right behind the
// request waits for that answer and is handled after it, in the order it came.
TEST_F(RelayClusterTest, MessagesRightBehindARoomRequestAreHandledAfterItsAnswer) {
    // As many players on every node: the room stays on the node it is asked of.
    OnNode(1, "B");
    // With one player on each node the loads are 1, 1 and 1. PlaceRoom moves a room only for a
    // strictly lower load, so it stays on node 0, which matters because the raw connection does
    // not follow redirects.
    OnNode(2, "C");
    EnetClientConnection raw;
    ASSERT_TRUE(raw.Connect("127.0.0.1", ports[0]));
    bool connected = false;
    std::vector<wire::RelayServerMessage> got;
    // The raw connection is polled by hand inside the wait conditions, as it is not one of the
    // fixture's clients. Messages are kept in arrival order, which is what the test checks.
    auto pumpRaw = [&] {
        for (auto& incoming : raw.Poll()) {
            if (incoming.kind == EnetClientConnection::Incoming::Kind::Connected) connected = true;
            auto decoded = wire::Decode<wire::RelayServerMessage>(incoming.bytes);
            if (incoming.kind == EnetClientConnection::Incoming::Kind::Message && decoded.message)
                got.push_back(*decoded.message);
        }
    };
    ASSERT_TRUE(PumpUntil([&] {
        pumpRaw();
        return connected;
    }));
    ASSERT_TRUE(raw.Send(
        wire::Encode(wire::Authenticate{"1.4", "A", "A", {{"username", "A"}, {"Token", TokenFor("A")}}})));
    ASSERT_TRUE(PumpUntil([&] {
        pumpRaw();
        return !got.empty();
    }));
    std::this_thread::sleep_for(250ms); // the loads reach every node

    wire::CreateRoom create;
    create.name = "ORDERED";
    create.options.maxPlayers = 2;
    ASSERT_TRUE(raw.Send(wire::Encode(create)));
    // Sent without waiting for JoinedRoom. If the server handled it during the directory lookup,
    // the player would have no room yet and the second answer would be a refusal.
    ASSERT_TRUE(raw.Send(wire::Encode(wire::SetRoomProperties{{{"x", wire::Value(1)}}})));
    raw.Flush();
    ASSERT_TRUE(PumpUntil([&] {
        pumpRaw();
        return got.size() >= 3;
    }));
    EXPECT_TRUE(std::holds_alternative<wire::Authenticated>(got[0]));
    ASSERT_TRUE(std::holds_alternative<wire::JoinedRoom>(got[1])) << got[1].index();
    EXPECT_EQ(std::get<wire::JoinedRoom>(got[1]).name, "ORDERED");
    // The sender of a property change is told of it as well, so one connection is enough to see
    // both answers.
    ASSERT_TRUE(std::holds_alternative<wire::RoomPropertiesChanged>(got[2])) << got[2].index();
    EXPECT_EQ(std::get<wire::RoomPropertiesChanged>(got[2]).changed.at("x"), wire::Value(1));
}

} // namespace
} // namespace dc::server::testing
