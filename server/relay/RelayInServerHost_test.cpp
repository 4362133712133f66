// The relay and chat services as dicecourt-server runs them: started by ServerHost, accepting the
// tokens the back-end issues (its key and relay application id).
#include "platform/chat/ChatClient.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"
#include "server/relay/RelayTestKit.h"

namespace dc::server::testing {
namespace {

// Uses the host's own token key and the configured application id, so it fails if the host hands
// either service a different key than the one it issues tokens with.
TEST(RelayInServerHost, ClientsWithABackendTokenReachTheRelayAndTheChat) {
    TempDir dir;
    ServerHostOptions options;
    options.dataDir = dir.path() / "data";
    // Only the two services under test are started, so the back-end is not there to ask for a
    // token and the test issues one itself.
    options.only = {"relay", "chat"};
    ServerHost host(options);
    host.Start();
    ASSERT_GT(host.port("relay"), 0);
    ASSERT_GT(host.port("chat"), 0);
    // Valid for 60 seconds, well beyond the five-second wait below.
    std::string token =
        IssueRelayToken(host.relayTokenKey(), options.backend.relayAppId, "P1", std::time(nullptr) + 60);

    RelayClient relay;
    Recorder seen;
    relay.AddCallbackTarget(&seen);
    relay.authValues.userId = "P1";
    relay.authValues.AddAuthParameter("username", "P1");
    relay.authValues.AddAuthParameter("Token", token);
    relay.nickName = "P1";
    RelaySettings settings;
    settings.port = uint16_t(host.port("relay"));
    ASSERT_TRUE(relay.ConnectUsingSettings(settings, "1.4"));

    struct : ChatClientListener {
        bool connected = false;
        void OnConnected() override { connected = true; }
    } listener;
    ChatClient chat(listener);
    ChatSettings chatSettings;
    chatSettings.port = uint16_t(host.port("chat"));
    // The chat gets the same authentication values as the relay, so one token has to satisfy both.
    ASSERT_TRUE(chat.Connect(chatSettings, "1.4", relay.authValues));

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Both clients are serviced in turn on this thread. The loop ends on success or at the
    // deadline, and the separate expectations then show which service did not answer.
    while (!(seen.Saw("master-server") && listener.connected) &&
           std::chrono::steady_clock::now() < deadline) {
        relay.Service();
        chat.Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(seen.Saw("master-server"));
    EXPECT_TRUE(listener.connected);
}

} // namespace
} // namespace dc::server::testing
