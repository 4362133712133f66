/*
 * Runs two chat servers against a shared Redis and checks what has to cross between them:
 * presence, private messages, the takeover of a player's connection and the loss of a node. Real
 * clients connect to either server and are driven from the test's own thread, so nothing reaches
 * them unless the test pumps. Expectations therefore pump until a client's log shows the awaited
 * line or five seconds have passed.
 */
#include "server/chat/ChatServer.h"
#include "server/chat/ChatTestKit.h"
#include "server/common/Random.h"
#include "server/common/RelayToken.h"
#include "server/redis/TestRedis.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace dc::server {
namespace {

using namespace std::chrono_literals;

// The servers check tokens with this key and application id, so the tokens issued in `Online` must
// use the same pair.
constexpr const char* kKey = "test-chat-key";
constexpr const char* kAppId = "dicecourt-test";

// Two chat nodes on one Redis (scripts/with-redis), under a key prefix of their own.
class ChatClusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        redisUrl = TestRedisUrl();
        if (redisUrl.empty()) GTEST_SKIP() << "DC_TEST_REDIS_URL not set: run through scripts/with-redis";
        for (auto& node : nodes) {
            node = std::make_unique<ChatServer>();
            // Ports are kept in node order, so that `Online` can pick a server by its index.
            ports.push_back(node->Start(Options()));
            ASSERT_NE(ports.back(), 0);
        }
    }

    void TearDown() override {
        // Clients go first, then the servers, then the keys: a server still running could write
        // keys again after the deletion. This also runs after a skipped set-up, when there are no
        // servers and no Redis to tidy.
        chatters.clear();
        for (auto& node : nodes)
            node.reset();
        if (!redisUrl.empty()) DeleteTestKeys(redisUrl, prefix);
    }

    ChatServerOptions Options() const {
        ChatServerOptions options;
        options.tokenKey = kKey;
        options.appId = kAppId;
        options.transport.hosts = 1;
        options.redisUrl = redisUrl;
        options.redisPrefix = prefix;
        // A tenth of the default second, so that a lost node is noticed well within the five
        // seconds of a pump.
        options.heartbeat = 100ms;
        return options;
    }

    // Connects a client and waits until it is logged in. The returned reference stays valid when
    // more clients are added, because the vector holds pointers and the clients themselves do not
    // move.
    Chatter& Online(int node, const std::string& id) {
        chatters.push_back(std::make_unique<Chatter>());
        Chatter& c = *chatters.back();
        AuthenticationValues auth;
        auth.userId = id;
        auth.AddAuthParameter("username", id);
        // The token is issued for this very id and lasts 60 seconds, far longer than a login
        // takes.
        auth.AddAuthParameter("Token", IssueRelayToken(kKey, kAppId, id, std::time(nullptr) + 60));
        ChatSettings settings;
        settings.port = ports[node];
        EXPECT_TRUE(c.client.Connect(settings, "1.4", auth));
        EXPECT_TRUE(PumpUntil([&] { return c.seen.Saw("connected"); })) << id;
        return c;
    }

    // Serves all clients in each round, not just the awaited one, since a condition may depend on
    // several of them. The condition is tested after serving, so it sees the events that have just
    // arrived.
    bool PumpUntil(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            for (auto& c : chatters)
                c->client.Service();
            if (done()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    std::string redisUrl;
    // Random for each test, so that runs sharing one Redis do not see each other's players.
    std::string prefix = "dc-test-chat:" + RandomHex(8);
    std::unique_ptr<ChatServer> nodes[2];
    std::vector<uint16_t> ports;
    std::vector<std::unique_ptr<Chatter>> chatters;
};

TEST_F(ChatClusterTest, AFriendOnTheOtherNodeSeesPresenceAndGetsAChallenge) {
    Chatter& watcher = Online(0, "W");
    // W subscribes before F is connected anywhere, so the status must arrive as a later change and
    // not as the answer to the subscription.
    ASSERT_TRUE(watcher.client.AddFriends({"F"}));
    Chatter& f = Online(1, "F");
    ASSERT_TRUE(f.client.SetOnlineStatus(ChatUserStatus::Online));
    ASSERT_TRUE(PumpUntil([&] { return watcher.seen.Saw("status:F:2"); }));

    // A friend who subscribes later on either node gets the current status at once.
    Chatter& late = Online(0, "L");
    ASSERT_TRUE(late.client.AddFriends({"F"}));
    ASSERT_TRUE(PumpUntil([&] { return late.seen.Saw("status:F:2"); }));

    const std::string challenge = "INVITE_TO_PLAY_PRIVATE;Player7;2000;12345678";
    ASSERT_TRUE(watcher.client.SendPrivateMessage("F", challenge));
    ASSERT_TRUE(PumpUntil(
        [&] { return f.seen.Saw("message:W:" + challenge) && watcher.seen.Saw("message:W:" + challenge); }));
    ASSERT_TRUE(f.client.SendPrivateMessage("W", "accepted"));
    ASSERT_TRUE(PumpUntil([&] { return watcher.seen.Saw("message:F:accepted"); }));
    // The sender gets its own message once, as the echo from its own node. Passing the message to
    // the other node must not bring back a second copy.
    EXPECT_EQ(watcher.seen.Count("message:W:" + challenge), 1u);

    // Both watchers are on the first node and F is on the second, so going offline has to cross as
    // well.
    f.client.Disconnect();
    ASSERT_TRUE(PumpUntil([&] { return watcher.seen.Saw("status:F:0") && late.seen.Saw("status:F:0"); }))
        << ::testing::PrintToString(watcher.seen.lines) << ::testing::PrintToString(late.seen.lines);
}

TEST_F(ChatClusterTest, ASecondConnectionOnTheOtherNodeEndsTheFirstWithoutGoingOffline) {
    Chatter& watcher = Online(1, "W");
    ASSERT_TRUE(watcher.client.AddFriends({"F"}));
    Chatter& first = Online(0, "F");
    ASSERT_TRUE(first.client.SetOnlineStatus(ChatUserStatus::Online));
    ASSERT_TRUE(PumpUntil([&] { return watcher.seen.Saw("status:F:2"); }));
    // F is still connected to the first node, which has to learn of this login and end its own
    // connection.
    Chatter& second = Online(1, "F");
    ASSERT_TRUE(PumpUntil([&] { return first.seen.Saw("disconnected"); }));
    ASSERT_TRUE(second.client.SetOnlineStatus(5, "in a match"));
    ASSERT_TRUE(PumpUntil([&] { return watcher.seen.Saw("status:F:5:in a match"); }));
    // Tested only once the newer status has arrived, which gives an offline notice wrongly sent at
    // the takeover time to show up.
    EXPECT_FALSE(watcher.seen.Saw("status:F:0"));
}

TEST_F(ChatClusterTest, ThePlayersOfANodeThatDiesGoOfflineForTheirFriendsElsewhere) {
    Chatter& watcher = Online(0, "W");
    ASSERT_TRUE(watcher.client.AddFriends({"F"}));
    Chatter& f = Online(1, "F");
    ASSERT_TRUE(f.client.SetOnlineStatus(ChatUserStatus::Online));
    ASSERT_TRUE(PumpUntil([&] { return watcher.seen.Saw("status:F:2"); }));

    // A node that dies says nothing: its heartbeat key lapses. Stand in for one: F's entry is
    // moved to a node id that is registered but has no heartbeat key.
    const std::string crashed = "crashed-node-id0"; // 16 characters, like a node id
    RedisConnection redis(redisUrl);
    RedisReply value = redis.Command({"GET", prefix + ":chat:presence:F"});
    ASSERT_FALSE(value.nil);
    std::string moved = value.text;
    // The new id is as long as the old one, so the length in front of it stays right and the rest
    // of the entry does not shift.
    moved.replace(2, crashed.size(), crashed); // after the id's two length bytes
    redis.Command({"SET", prefix + ":chat:presence:F", moved});
    // Lists F as a player of the lost node, so that whoever cleans up after that node can find the
    // entry.
    redis.Command({"SADD", prefix + ":chat:players:" + crashed, "F"});
    redis.Command({"SADD", prefix + ":chat:nodes", crashed});
    // F's client is still connected, so this notice comes from the clean-up and not from a
    // disconnect.
    EXPECT_TRUE(PumpUntil([&] { return watcher.seen.Saw("status:F:0"); }));
}

} // namespace
} // namespace dc::server
