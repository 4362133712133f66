/*
 * Runs a relay server inside the test process and drives clients against it from the test's own
 * thread. The fixture starts the server, and each client then connects with a token signed for the
 * same key and application the server was given. Callbacks become lines of text in the client's
 * recorder, and the helpers wait by servicing all clients in turn until an expected line or state
 * shows up. Clients are serviced only while pumping, so a test has to pump between an action and
 * the check of its result.
 */
#pragma once

// A relay on loopback and clients that record what they are told, for the integration tests.
#include "platform/relay/RelayClient.h"
#include "server/common/RelayToken.h"
#include "server/relay/RelayServer.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace dc::server::testing {

constexpr const char* kKey = "test-relay-key";
constexpr const char* kAppId = "dicecourt-test";

// The expiry is an absolute Unix time, one hour after the call.
inline std::string TokenFor(const std::string& playerId) {
    return IssueRelayToken(kKey, kAppId, playerId, std::time(nullptr) + 3600);
}

// Records every notice as a short line ("joined", "left:B", "master:B", ...).
struct Recorder : RelayCallbacks {
    // Kept in arrival order and not cleared between steps, so a second wait for the same line
    // succeeds at once on the earlier one.
    std::vector<std::string> lines;
    // Each update replaces the one before; nothing is merged.
    std::vector<RelayRoomInfo> lastRoomList;
    // Integer event contents only; an event with other content leaves no trace here.
    std::vector<int32_t> eventInts;
    RelayDisconnectCause cause = RelayDisconnectCause::None;
    std::string disconnectMessage;

    bool Saw(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Tests position 0 alone, so "left:" finds "left:B" but not "left-room". Handy for failure
    // lines when the message at the end does not matter.
    bool SawPrefix(const std::string& prefix) const {
        for (const auto& line : lines)
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }

    void OnConnectedToMaster() override { lines.push_back("master-server"); }
    void OnJoinedLobby() override { lines.push_back("lobby"); }
    void OnRoomListUpdate(const std::vector<RelayRoomInfo>& changed) override {
        lastRoomList = changed;
        lines.push_back("room-list");
    }
    void OnCreatedRoom() override { lines.push_back("created"); }
    void OnCreateRoomFailed(int code, const std::string& m) override { Failed("create", code, m); }
    void OnJoinedRoom() override { lines.push_back("joined"); }
    void OnJoinRoomFailed(int code, const std::string& m) override { Failed("join", code, m); }
    void OnJoinRandomFailed(int code, const std::string& m) override { Failed("random", code, m); }
    void OnPlayerEnteredRoom(const RelayPlayer& p) override { lines.push_back("entered:" + p.nickName); }
    void OnPlayerLeftRoom(const RelayPlayer& p) override { lines.push_back("left:" + p.nickName); }
    void OnMasterClientSwitched(const RelayPlayer& p) override { lines.push_back("master:" + p.nickName); }
    void OnRoomPropertiesUpdate(const RelayProperties& changed) override {
        // One line per changed key; the new value is not recorded.
        for (const auto& [key, value] : changed)
            lines.push_back("property:" + key);
    }
    void OnLeftRoom() override { lines.push_back("left-room"); }
    void OnDisconnected(RelayDisconnectCause c, const std::string& message) override {
        cause = c;
        disconnectMessage = message;
        lines.push_back("disconnected");
    }
    void OnOperationRefused(int code, const std::string& m) override { Failed("refused", code, m); }
    void OnRoomFound(const std::string& name, bool found, const RelayProperties&,
                     const std::string& m) override {
        lines.push_back((found ? "found:" : "not-found:") + name + (found ? "" : ":" + m));
    }
    // Failed("join", 5, "full") records "join-failed:5:full".
    void Failed(const std::string& what, int code, const std::string& message) {
        lines.push_back(what + "-failed:" + std::to_string(code) + ":" + message);
    }
};

// The client is given the address of `seen` and a handler that holds `this`, so an object must
// stay where it was built. The fixture therefore keeps each one behind a unique_ptr.
struct TestClient {
    std::string id;
    RelayClient client;
    Recorder seen;

    explicit TestClient(std::string playerId) : id(std::move(playerId)) {
        client.AddCallbackTarget(&seen);
        client.AddEventHandler([this](uint8_t, const wire::Value& content, int) {
            if (content.isInt()) seen.eventInts.push_back(content.asInt());
        });
    }
};

class RelayFixture : public ::testing::Test {
protected:
    void SetUp() override { StartServer(RelayServerOptions{}); }

    // A test may call this again with options of its own, which replaces the server from SetUp.
    // Key, application id and host count are overwritten whatever the caller passed, and only
    // clients made afterwards use the new port.
    void StartServer(RelayServerOptions options) {
        server_ = std::make_unique<RelayServer>();
        options.tokenKey = kKey;
        options.appId = kAppId;
        options.transport.hosts = 2; // rooms then span hosts, as they do in production
        port_ = server_->Start(options);
        ASSERT_NE(port_, 0);
    }

    // Only begins the connection; the caller has to pump before anything is recorded. The nickname
    // falls back to the id, which lets tests look for lines such as "entered:B".
    TestClient& NewClient(const std::string& id, const std::string& version = "1.4",
                          std::string nickname = "") {
        clients_.push_back(std::make_unique<TestClient>(id));
        TestClient& c = *clients_.back();
        c.client.authValues.userId = id;
        c.client.authValues.AddAuthParameter("username", id);
        c.client.authValues.AddAuthParameter("Token", TokenFor(id));
        c.client.nickName = nickname.empty() ? id : nickname;
        RelaySettings settings;
        settings.port = port_;
        EXPECT_TRUE(c.client.ConnectUsingSettings(settings, version));
        return c;
    }

    // A client on the master server.
    TestClient& Connected(const std::string& id, const std::string& version = "1.4") {
        TestClient& c = NewClient(id, version);
        EXPECT_TRUE(PumpUntil([&] { return c.seen.Saw("master-server"); })) << id;
        return c;
    }

    // A client in the default lobby.
    TestClient& InLobby(const std::string& id) {
        TestClient& c = Connected(id);
        EXPECT_TRUE(c.client.JoinLobby());
        EXPECT_TRUE(PumpUntil([&] { return c.client.InLobby(); })) << id;
        return c;
    }

    // A in room "r" (its master client) and B joined after it.
    std::pair<TestClient&, TestClient&> TwoInRoom(const std::string& first = "A",
                                                  const std::string& second = "B") {
        TestClient& a = Connected(first);
        EXPECT_TRUE(a.client.CreateRoom("r", RelayRoomOptions{}));
        // The room must exist before B asks for it, and A must be in it first to be its master
        // client.
        EXPECT_TRUE(PumpUntil([&] { return a.seen.Saw("joined"); }));
        TestClient& b = Connected(second);
        EXPECT_TRUE(b.client.JoinRoom("r"));
        // Waits for both sides, since B's own join and the notice to A can arrive in different
        // rounds.
        EXPECT_TRUE(PumpUntil([&] { return b.seen.Saw("joined") && a.seen.Saw("entered:" + second); }));
        return {a, b};
    }

    // Services every client until the condition holds; false after five seconds.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            // Every client gets a turn before the condition is tested, because one client's step
            // may depend on what another has sent.
            for (auto& c : clients_)
                c->client.Service();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Services for a while and reports whether the condition ever held.
    void PumpFor(std::chrono::milliseconds span) {
        // The condition never holds, so the clients are serviced for the whole span. Use it to
        // show that something does not happen.
        PumpUntil([] { return false; }, span);
    }

    // Declared before clients_, so the clients are destroyed first, while the server still exists.
    std::unique_ptr<RelayServer> server_;
    uint16_t port_ = 0;
    std::vector<std::unique_ptr<TestClient>> clients_;
};

} // namespace dc::server::testing
