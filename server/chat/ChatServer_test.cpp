/*
 * These tests run a real ChatServer and drive it with in-process clients whose callbacks are
 * recorded as text lines. The fixture starts the server, Connect or Online adds a client, and
 * PumpUntil services the clients until an expected line appears. Tests then compare the recorded
 * lines exactly, so the line formats of ChatRecorder are part of what they check. Where something
 * must not arrive, a private message echoed back first marks that an earlier request has been
 * handled.
 */
#include "server/chat/ChatServer.h"
#include "server/chat/ChatTestKit.h"
#include "server/common/RelayToken.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace dc::server {
namespace {

constexpr const char* kKey = "test-chat-key";
constexpr const char* kAppId = "dicecourt-test";

class ChatFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ChatServerOptions options;
        options.tokenKey = kKey;
        options.appId = kAppId;
        // Two hosts, so that notices also have to cross from one host to the other.
        options.transport.hosts = 2;
        port_ = server_.Start(options);
        ASSERT_NE(port_, 0);
    }

    // An empty `token` means a valid one is issued for `id`, with a time 60 seconds ahead. The
    // returned reference stays good when later clients are added, because the vector holds
    // pointers and only those move.
    Chatter& Connect(const std::string& id, const std::string& token = "") {
        chatters_.push_back(std::make_unique<Chatter>());
        Chatter& c = *chatters_.back();
        AuthenticationValues auth;
        auth.userId = id;
        auth.AddAuthParameter("username", id);
        auth.AddAuthParameter(
            "Token", token.empty() ? IssueRelayToken(kKey, kAppId, id, std::time(nullptr) + 60) : token);
        ChatSettings settings;
        settings.port = port_;
        // True here does not mean the login was accepted: a refused client also gets this far and
        // hears "disconnected" later, as ABadTokenIsRefused shows.
        EXPECT_TRUE(c.client.Connect(settings, "1.4", auth));
        return c;
    }

    Chatter& Online(const std::string& id) {
        Chatter& c = Connect(id);
        EXPECT_TRUE(PumpUntil([&] { return c.seen.Saw("connected"); }));
        return c;
    }

    bool PumpUntil(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            // All clients are serviced on each pass, not just the one awaited, since a condition
            // may depend on several of them.
            for (auto& c : chatters_)
                c->client.Service();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Declared before `chatters_`, so the clients are destroyed first, while the server still
    // exists.
    ChatServer server_;
    uint16_t port_ = 0;
    std::vector<std::unique_ptr<Chatter>> chatters_;
};

TEST_F(ChatFixture, PrivateMessageReachesTheTargetAndIsEchoedToTheSender) {
    Chatter& a = Online("A");
    Chatter& b = Online("B");
    ASSERT_TRUE(a.client.Subscribe({"invitationsChannel"}));
    ASSERT_TRUE(PumpUntil([&] { return a.seen.Saw("subscribed:invitationsChannel"); }));

    ASSERT_TRUE(a.client.SendPrivateMessage("B", "INVITE_TO_PLAY_PRIVATE;Player7;2000;R42"));
    // One line serves for both sides: the echo names the sender A, not the target B.
    const std::string line = "message:A:INVITE_TO_PLAY_PRIVATE;Player7;2000;R42";
    ASSERT_TRUE(PumpUntil([&] { return b.seen.Saw(line) && a.seen.Saw(line); }));
    // A message to nobody online is still echoed.
    ASSERT_TRUE(a.client.SendPrivateMessage("Nobody", "hi"));
    EXPECT_TRUE(PumpUntil([&] { return a.seen.Saw("message:A:hi"); }));
}

TEST_F(ChatFixture, FriendsSeePresenceOnConnectChangeAndDisconnect) {
    Chatter& watcher = Online("W");
    // F is not online yet, so the watcher's first notice about F has to come from the later
    // change.
    ASSERT_TRUE(watcher.client.AddFriends({"F", "Absent"}));

    Chatter& f = Online("F");
    ASSERT_TRUE(f.client.SetOnlineStatus(ChatUserStatus::Online));
    ASSERT_TRUE(PumpUntil([&] { return watcher.seen.Saw("status:F:2"); }));

    // A later subscriber gets the current status at once.
    Chatter& late = Online("L");
    ASSERT_TRUE(late.client.AddFriends({"F"}));
    ASSERT_TRUE(PumpUntil([&] { return late.seen.Saw("status:F:2"); }));

    ASSERT_TRUE(f.client.SetOnlineStatus(5, "in a match"));
    ASSERT_TRUE(PumpUntil(
        [&] { return watcher.seen.Saw("status:F:5:in a match") && late.seen.Saw("status:F:5:in a match"); }));

    ASSERT_TRUE(late.client.RemoveFriends({"F"}));
    // The echo of a later message shows that the removal has been handled.
    ASSERT_TRUE(late.client.SendPrivateMessage("L", "sync"));
    ASSERT_TRUE(PumpUntil([&] { return late.seen.Saw("message:L:sync"); }));
    f.client.Disconnect();
    ASSERT_TRUE(PumpUntil([&] { return watcher.seen.Saw("status:F:0"); }));
    EXPECT_FALSE(late.seen.Saw("status:F:0"));
    // The late subscriber's catch-up notice must not be sent to the watcher a second time.
    EXPECT_EQ(watcher.seen.Count("status:F:2"), 1u);
    for (const auto& line : watcher.seen.lines)
        EXPECT_EQ(line.find("status:Absent"), std::string::npos);
}

// One notice goes to watchers on both hosts at once: each must get every change, in order, and
// a watcher that drops out of the middle of the list must not take another's notices with it.
TEST_F(ChatFixture, EveryWatcherOnEveryHostSeesEachChangeInOrder) {
    std::vector<Chatter*> watchers;
    for (int i = 0; i < 12; ++i) {
        watchers.push_back(&Online("W" + std::to_string(i)));
        ASSERT_TRUE(watchers.back()->client.AddFriends({"F"}));
    }
    Chatter& leaving = *watchers[4];
    ASSERT_TRUE(leaving.client.RemoveFriends({"F"}));
    ASSERT_TRUE(leaving.client.SendPrivateMessage("W4", "sync"));
    ASSERT_TRUE(PumpUntil([&] { return leaving.seen.Saw("message:W4:sync"); }));

    Chatter& f = Online("F");
    for (int status = 3; status <= 6; ++status)
        ASSERT_TRUE(f.client.SetOnlineStatus(status));
    // Waiting for the last status, 6, is enough: the full sequences are compared below, so a lost,
    // repeated or swapped notice fails there.
    ASSERT_TRUE(PumpUntil([&] {
        return std::all_of(watchers.begin(), watchers.end(),
                           [&](Chatter* w) { return w == &leaving || w->seen.Saw("status:F:6"); });
    }));
    const std::vector<std::string> inOrder{"status:F:3", "status:F:4", "status:F:5", "status:F:6"};
    for (Chatter* w : watchers) {
        std::vector<std::string> statuses;
        // Keeps only lines that begin with "status:", which leaves out "connected" and the echoed
        // "sync".
        for (const auto& line : w->seen.lines)
            if (line.rfind("status:", 0) == 0) statuses.push_back(line);
        EXPECT_EQ(statuses, w == &leaving ? std::vector<std::string>{} : inOrder);
    }
}

TEST_F(ChatFixture, ABadTokenIsRefused) {
    // The token is issued for B while the client calls itself A, so the token itself is good but
    // its player does not match.
    Chatter& c = Connect("A", IssueRelayToken(kKey, kAppId, "B", std::time(nullptr) + 60));
    ASSERT_TRUE(PumpUntil([&] { return c.seen.Saw("disconnected"); }));
    EXPECT_FALSE(c.seen.Saw("connected"));
    EXPECT_NE(c.client.lastError().find("authentication failed"), std::string::npos);
}

} // namespace
} // namespace dc::server
