// The real start-up and login of a headless client, through the scene's buttons, against the
// real services on loopback.
#include "account/FacebookManager.h"
#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "account/SwitchUser.h"
#include "app/client/ClientDevice.h"
#include "app/scenes/SceneArt.h"
#include "engine/core/GameObject.h"
#include "engine/testing/Driver.h"
#include "engine/ui/Sprite.h"
#include "match/GameManager.h"
#include "online/RelayConnection.h"
#include "platform/backend/BackendClient.h"
#include "platform/credentials/CredentialStore.h"
#include "platform/toast/SystemToast.h"
#include "server/backend/ApiTestClient.h"
#include "server/common/Log.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"
#include "server/maker/MakerStore.h"

#include <chrono>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace dc {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGuestButton = "Canvas/LoginCanvas/Panel/GuestLoginButton";

// Gives each test its own set of running services and a place for one client device at a time. The
// host runs the back-end, maker and social services, while relay and chat are separate objects so
// that a test can stop and restart them alone. No device exists until the test calls StartDevice,
// and the helpers that use world() or manager() need one.
class ClientFlowTest : public ::testing::Test {
protected:
    ClientFlowTest() {
        server::SetLogLevel("warn");
        server::ServerHostOptions options;
        options.dataDir = serverDir.path();
        // Relay and chat are left out here because the fixture starts its own.
        options.only = {"backend", "maker", "social"};
        host = std::make_unique<server::ServerHost>(options);
        host->Start();
        // Both need the started host for its token key, and both set the port members that are
        // copied into `services` below.
        StartRelay();
        StartChat();
        const std::string loopback = "http://127.0.0.1:";
        services.backendUrl = loopback + std::to_string(host->port("backend"));
        services.makerUrl = loopback + std::to_string(host->port("maker"));
        services.socialUrl = loopback + std::to_string(host->port("social"));
        services.makerAppKey = host->makerAppKey();
        services.makerAppSecret = host->makerAppSecret();
        services.relay.port = relayPort;
        services.chat.port = chatPort;
    }
    // The device must end while the host still runs, since its destructor waits for pending
    // back-end writes.
    ~ClientFlowTest() override { device.reset(); }

    // The relay and the chat are stopped and started again by some tests, on the same ports.
    void StartRelay() {
        server::RelayServerOptions options;
        // The first start passes 0 and keeps the port that Start returns. A restart passes that
        // port again, so the address a running device already holds stays valid.
        options.transport.port = relayPort;
        // The key and application id come from the host, so the relay agrees with the back-end
        // that logs the players in.
        options.tokenKey = host->relayTokenKey();
        options.appId = host->options().backend.relayAppId;
        relay = std::make_unique<server::RelayServer>();
        relayPort = relay->Start(options);
    }
    void StartChat() {
        server::ChatServerOptions options;
        options.transport.port = chatPort;
        options.tokenKey = host->relayTokenKey();
        options.appId = host->options().backend.relayAppId;
        chat = std::make_unique<server::ChatServer>();
        chatPort = chat->Start(options);
    }

    // A device whose preferences, credentials and logs live in DIR/<name>; one at a time.
    World& StartDevice(const std::string& name, std::uint64_t seed = 1) {
        // The old device has to be gone before the new one is built, because each makes its own
        // world current on this thread. Its destructor also finishes pending writes, so a second
        // start with the same name acts like restarting the app on the same phone: same folder,
        // same preferences and credentials.
        device.reset();
        WorldOptions options;
        options.dataFolder = clientDir.path() / name;
        options.clock = ClockKind::Real;
        options.seed = seed;
        options.logToConsole = false;
        device = std::make_unique<ClientDevice>(services, options, art);
        return device->world();
    }
    World& world() { return device->world(); }
    PlayFabManager& manager() { return *GameManager::Instance().playfabManager; }

    // Runs frames until `done` holds, at most `seconds` of real time.
    bool TickUntil(const std::function<bool()>& done, double seconds = 15) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the clock and before any frame, so one that already holds
        // returns true without a tick. On a timeout the result is false and the caller decides
        // whether that fails the test.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world().tick();
            // Real time has to pass between frames for the service threads to answer.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool UntilScene(const std::string& name) {
        return TickUntil([&] { return world().scenes().activeSceneName() == name; });
    }
    int LogCount(const std::string& text) {
        int count = 0;
        // Counts lines, not occurrences: a line with the text twice adds 1. An empty text would
        // match every line. The log is that of the current device's world, so lines of an earlier
        // device are not counted.
        for (const LogLine& line : world().log().capture())
            count += line.text.find(text) != std::string::npos;
        return count;
    }
    // Back on "LoginSplash" after the menu's switch-user, once its start-up routine has ended.
    void SwitchUserFromMenu() {
        // The first start-up has already logged this line, so its mere presence proves nothing.
        // With a count of 1 before the switch, the wait ends when it reaches 2.
        const int routines = LogCount("FBManager awake");
        SwitchUser(world(), SwitchUserKind::Menu);
        ASSERT_TRUE(UntilScene("LoginSplash"));
        ASSERT_TRUE(TickUntil([&] { return LogCount("FBManager awake") > routines; }));
    }
    bool Click(const std::string& path) {
        Driver driver(world());
        const bool clicked = driver.Click(path);
        EXPECT_TRUE(clicked) << driver.error();
        // One frame follows the click so that work left for the next tick is done before the test
        // looks at the result. Type runs no frame.
        world().tick();
        return clicked;
    }
    void Type(const std::string& path, const std::string& text) {
        Driver driver(world());
        EXPECT_TRUE(driver.Type(path, text)) << driver.error();
    }
    std::string TextAt(const std::string& path) { return Driver(world()).Text(path).value_or("<none>"); }
    bool IsActive(const std::string& path) { return Driver(world()).IsActive(path); }
    // Opens a store on the device's own data folder, so tests see what the client has saved there
    // and can save entries for it to find.
    CredentialStore Credentials() { return CredentialStore(world().application().persistentDataPath); }
    std::string GuestId() { return Credentials().Get(CredentialStore::kGuestId).value_or(""); }

    // Members are destroyed in reverse order, so the directories come first and outlast the
    // services and the device that use them.
    server::TempDir serverDir, clientDir;
    std::unique_ptr<server::ServerHost> host;
    std::unique_ptr<server::RelayServer> relay;
    std::unique_ptr<server::ChatServer> chat;
    uint16_t relayPort = 0, chatPort = 0;
    ClientServices services;
    BlankArt art;
    std::unique_ptr<ClientDevice> device;
};

TEST_F(ClientFlowTest, AFirstRunMakesAGuestThatTheNextRunLogsInAgain) {
    StartDevice("phone");
    bool inLobbyAtArrival = false;
    // The lobby state is sampled inside the scene event, because a check after UntilScene could
    // not tell whether the relay was ready at the moment of arrival.
    world().scenes().sceneLoaded.AddListener([&](const std::string& scene) {
        if (scene == "MenuScene") inLobbyAtArrival = RelayConnection::Instance().client.InLobby();
    });
    ASSERT_TRUE(UntilScene("MenuScene"));
    EXPECT_TRUE(inLobbyAtArrival);
    const MyPlayerData& record = LocalPlayerData();
    EXPECT_EQ(record.GetCoins(), 2500);
    // The name is "Guest" and six digits from 0 to 8; a 9 does not match.
    EXPECT_TRUE(std::regex_match(record.GetPlayerName(), std::regex("Guest[0-8]{6}")))
        << record.GetPlayerName();
    EXPECT_EQ(world().prefs().GetString("LoggedType"), "Guest");
    EXPECT_TRUE(TickUntil([&] { return TextAt("Canvas/TopBar/PlayerName") == record.GetPlayerName(); }));
    const std::string guestId = GuestId();
    EXPECT_FALSE(world().prefs().HasKey("unique_identifier")); // kept sealed, not in the clear
    const std::string playFabId = manager().PlayFabId;
    // Asserted before the log search below, since an empty identifier would match every log line
    // there.
    ASSERT_EQ(guestId.size(), 36u);
    // The guest identifier and the relay token are credentials: never in the log.
    EXPECT_EQ(LogCount(guestId), 0);
    EXPECT_EQ(LogCount(manager().authToken), 0);
    // The chat connects on its own schedule and the client object may not exist yet, so both are
    // waited for.
    EXPECT_TRUE(TickUntil([&] { return manager().chatClient && manager().chatClient->CanChat(); }));

    // The same name means the same folder, so the saved guest identifier is found and the back-end
    // reports an existing account rather than a new one.
    StartDevice("phone");
    ASSERT_TRUE(UntilScene("MenuScene"));
    EXPECT_EQ(GuestId(), guestId);
    EXPECT_EQ(manager().PlayFabId, playFabId);
    EXPECT_EQ(LogCount("(existing account)"), 1);
    EXPECT_EQ(LogCount("(new account)"), 0);
    EXPECT_EQ(LocalPlayerData().GetCoins(), 2500);
}

TEST_F(ClientFlowTest, AWriteStillOnItsWayWhenTheClientQuitsReachesTheBackEnd) {
    StartDevice("phone");
    ASSERT_TRUE(UntilScene("MenuScene"));
    // Lets the login's own requests finish first, so the write below is the only one that can be
    // in flight at the quit.
    ASSERT_TRUE(TickUntil([&] { return BackendClient::Current().pending() == 0; }));
    LocalPlayerData().UpdateUserData({{MyPlayerData::CoinsKey, "4321"}});
    device.reset(); // no frame runs between the write and the quit

    StartDevice("phone");
    ASSERT_TRUE(UntilScene("MenuScene"));
    // 4321 differs from the 2500 of a new guest, so it can only come from the write made just
    // before the quit.
    EXPECT_EQ(LocalPlayerData().GetCoins(), 4321);
}

TEST_F(ClientFlowTest, AfterTheMenusSwitchUserThePlayerChoosesAndTheGuestButtonMakesANewAccount) {
    StartDevice("phone");
    ASSERT_TRUE(UntilScene("MenuScene"));
    const std::string firstAccount = manager().PlayFabId;
    SwitchUserFromMenu();
    EXPECT_TRUE(IsActive("Canvas/LoginCanvas"));
    EXPECT_EQ(TextAt("Canvas/LoginCanvas/Panel/GuestLoginButton/Offer/Coins"), "2500");
    EXPECT_EQ(TextAt("Canvas/LoginCanvas/Panel/FacebookLoginButton/Offer/Coins"), "10000");
    // The switch has removed the saved identifier, which is why the guest button below cannot
    // return to the first account.
    EXPECT_EQ(GuestId(), "");
    // Still 1, from the first login: the start-up routine ended without logging anyone in by
    // itself.
    EXPECT_EQ(LogCount("Got PlayFabID"), 1);

    Click(kGuestButton);
    ASSERT_TRUE(UntilScene("MenuScene"));
    EXPECT_NE(manager().PlayFabId, firstAccount);
    // The switch keeps the same world and log, so the first guest's line is counted along with
    // this one.
    EXPECT_EQ(LogCount("(new account)"), 2);
}

TEST_F(ClientFlowTest, RegistrationChecksTheInputBeforeItIsSent) {
    StartDevice("phone");
    ASSERT_TRUE(UntilScene("MenuScene"));
    SwitchUserFromMenu();
    Click("Canvas/LoginCanvas/Panel/EmailLoginButton");
    Click("Canvas/IDLoginDialog/RegisterButton");
    ASSERT_TRUE(IsActive("Canvas/IDRegisterDialog"));
    struct Input {
        const char* email;
        const char* password;
        const char* nickname;
    };
    // Each row breaks one rule and is otherwise valid: a capital letter in the address, a password
    // of five characters, an empty nickname.
    for (const Input& refused :
         {Input{"Ana@example.org", "secret1", "Ana"}, Input{"ana@example.org", "five5", "Ana"},
          Input{"ana@example.org", "secret1", ""}}) {
        Type("Canvas/IDRegisterDialog/Email", refused.email);
        Type("Canvas/IDRegisterDialog/Password", refused.password);
        Type("Canvas/IDRegisterDialog/Nickname", refused.nickname);
        Click("Canvas/IDRegisterDialog/RegisterButton");
        EXPECT_TRUE(IsActive("Canvas/IDRegisterDialog/InvalidText"))
            << refused.email << " " << refused.password;
        EXPECT_EQ(TextAt("Canvas/IDRegisterDialog/InvalidText"), "Invalid input specified");
    }
    EXPECT_EQ(LogCount("Error registering new account"), 0); // nothing was sent

    Type("Canvas/IDRegisterDialog/Email", "ana@example.org");
    // Six characters are accepted where five were refused above, which pins the minimum length at
    // six.
    Type("Canvas/IDRegisterDialog/Password", "sixsix");
    Type("Canvas/IDRegisterDialog/Nickname", "Ana");
    Click("Canvas/IDRegisterDialog/RegisterButton");
    ASSERT_TRUE(UntilScene("MenuScene"));
    EXPECT_EQ(world().prefs().GetString("LoggedType"), "EmailAccount");
    EXPECT_EQ(LocalPlayerData().GetPlayerName(), "Ana");
    EXPECT_EQ(LocalPlayerData().GetCoins(), 2500);
    // The address and password are kept in the credential store; the checks below make sure that
    // neither the preferences nor the log has the password.
    const std::optional<EmailCredentials> stored = Credentials().LoadEmail();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->email, "ana@example.org");
    EXPECT_FALSE(world().prefs().HasKey("password"));
    EXPECT_EQ(LogCount("sixsix"), 0);
}

TEST_F(ClientFlowTest, StoredCredentialsWinOverTheDialogsFields) {
    // The account is made directly through the back-end's API, so the test knows its PlayFabId
    // without the client having seen its password.
    server::ApiTestClient backend(host->port("backend"));
    const server::ApiAnswer bea =
        backend.Call("RegisterPlayFabUser", {{"TitleId", "DC14A"},
                                             {"Email", "bea@example.org"},
                                             {"Password", "bea-pass"},
                                             {"RequireBothUsernameAndEmail", false}});
    ASSERT_EQ(bea.status, 200) << bea.body.dump();
    StartDevice("phone");
    ASSERT_TRUE(UntilScene("MenuScene"));
    SwitchUserFromMenu();
    Click("Canvas/LoginCanvas/Panel/EmailLoginButton");
    Type("Canvas/IDLoginDialog/Email", "bea@example.org");
    // With nothing stored yet the dialog's fields are used, and the wrong password is refused.
    Type("Canvas/IDLoginDialog/Password", "wrong-pass");
    Click("Canvas/IDLoginDialog/LoginButton");
    ASSERT_TRUE(TickUntil([&] { return IsActive("Canvas/IDLoginDialog/InvalidText"); }));

    std::string error;
    ASSERT_TRUE(Credentials().SaveEmail({"bea@example.org", "bea-pass"}, error));
    // The fields now name an unknown account with the wrong password still typed in, so a login
    // can only succeed through the stored pair.
    Type("Canvas/IDLoginDialog/Email", "nobody@example.org");
    Click("Canvas/IDLoginDialog/LoginButton");
    ASSERT_TRUE(UntilScene("MenuScene"));
    // Reaching the menu is not enough: the identifier shows that the stored account was the one
    // logged in.
    EXPECT_EQ(manager().PlayFabId, bea.body["PlayFabId"]);
}

TEST_F(ClientFlowTest, ASocialLinkAddsItsCoinsOnceAndHidesTheLinkButton) {
    StartDevice("phone");
    ASSERT_TRUE(UntilScene("MenuScene"));
    GameManager& game = GameManager::Instance();
    // The scene can be active before the game manager has its link button, and the click needs it.
    ASSERT_TRUE(TickUntil([&] { return game.FacebookLinkButton != nullptr; }));
    Click("Canvas/Menu/FacebookLinkButton");
    ASSERT_TRUE(IsActive("/FacebookManager/SocialLoginDialog"));
    Type("/FacebookManager/SocialLoginDialog/Account", "Ana Social");
    Click("/FacebookManager/SocialLoginDialog/ContinueButton");
    // The guest's 2500 coins plus 7500 for the link make 10000, the same sum a new social account
    // is offered.
    ASSERT_TRUE(TickUntil([&] { return LocalPlayerData().GetCoins() == 2500 + 7500; }));
    EXPECT_TRUE(TickUntil([&] { return !game.FacebookLinkButton->activeSelf(); }));
    EXPECT_EQ(LocalPlayerData().GetPlayerName(), "Ana Social");
    EXPECT_EQ(world().prefs().GetString("LoggedType"), "Facebook");

    // Once logged in to the social network, the button starts a game instead of linking again.
    int gamesStarted = 0;
    // Replaces the hook set by the device with a counter, so no real room is joined.
    ClientServices::Of(world()).joinRoomAndStartGame = [&] { ++gamesStarted; };
    game.facebookManager->FBLinkAccount();
    // Fifty frames give a second link or a second start the chance to show itself; one game start
    // and an unchanged 10000 coins prove that neither happened.
    for (int frame = 0; frame < 50; ++frame)
        world().tick();
    EXPECT_EQ(gamesStarted, 1);
    EXPECT_EQ(LocalPlayerData().GetCoins(), 10000);
}

TEST_F(ClientFlowTest, TheSocialButtonMakesASocialAccountAndACancelGivesTheButtonsBack) {
    StartDevice("phone");
    ASSERT_TRUE(UntilScene("MenuScene"));
    SwitchUserFromMenu();
    Click("Canvas/LoginCanvas/Panel/FacebookLoginButton");
    ASSERT_TRUE(IsActive("/FacebookManager/SocialLoginDialog"));
    // Uses the driver directly because the fixture's Click would record the expected refusal as a
    // test failure.
    EXPECT_FALSE(Driver(world()).Click(kGuestButton)); // not interactable while the network asks
    Click("/FacebookManager/SocialLoginDialog/CancelButton");
    EXPECT_EQ(LogCount("User cancelled login"), 1);

    // The same button works again after the cancel, so the buttons were given back.
    Click("Canvas/LoginCanvas/Panel/FacebookLoginButton");
    Type("/FacebookManager/SocialLoginDialog/Account", "Cleo");
    Click("/FacebookManager/SocialLoginDialog/ContinueButton");
    ASSERT_TRUE(UntilScene("MenuScene"));
    GameManager& game = GameManager::Instance();
    // A new social account starts with 10000 coins, against 2500 for a guest.
    EXPECT_EQ(LocalPlayerData().GetCoins(), 10000);
    EXPECT_EQ(LocalPlayerData().GetPlayerName(), "Cleo");
    EXPECT_EQ(world().prefs().GetString("LoggedType"), "Facebook");
    EXPECT_TRUE(game.avatarMyUrl.find("/picture/" + game.facebookIDMy) != std::string::npos)
        << game.avatarMyUrl;
    // The picture arrives after the menu does, so the test waits for it and checks its width as
    // well.
    EXPECT_TRUE(TickUntil([&] { return game.facebookAvatar && game.facebookAvatar->width == 200; }));
    // The social access token is a credential too and must stay out of the log.
    const std::string token = game.facebookManager->social.CurrentAccessToken()->tokenString;
    EXPECT_EQ(LogCount(token), 0);
}

TEST_F(ClientFlowTest, APasswordResetSendsALinkWhosePageSetsTheNewPassword) {
    server::ApiTestClient backend(host->port("backend"));
    ASSERT_EQ(backend
                  .Call("RegisterPlayFabUser", {{"TitleId", "DC14A"},
                                                {"Email", "dora@example.org"},
                                                {"Password", "old-pass"},
                                                {"RequireBothUsernameAndEmail", false}})
                  .status,
              200);
    StartDevice("phone");
    ASSERT_TRUE(UntilScene("MenuScene"));
    SwitchUserFromMenu();
    Click("Canvas/LoginCanvas/Panel/EmailLoginButton");
    Click("Canvas/IDLoginDialog/ForgotPasswordButton");
    // An address without an account gets its own message, and no mail is expected for it.
    Type("Canvas/ForgetPasswordDialog/Email", "nobody@example.org");
    Click("Canvas/ForgetPasswordDialog/ResetButton");
    ASSERT_TRUE(TickUntil([&] { return IsActive("Canvas/ForgetPasswordDialog/InformationText"); }));
    EXPECT_EQ(TextAt("Canvas/ForgetPasswordDialog/InformationText"),
              "Account with specified email doesn't exist");
    Type("Canvas/ForgetPasswordDialog/Email", "dora@example.org");
    Click("Canvas/ForgetPasswordDialog/ResetButton");
    // Waits for the new text rather than for the field to be active, because the refusal above has
    // already made it active.
    ASSERT_TRUE(TickUntil([&] {
        return TextAt("Canvas/ForgetPasswordDialog/InformationText") ==
               "Email sent to your address. Check your inbox";
    }));

    // The message in the outbox carries the one-time link; its page sets the password once.
    std::string body;
    // Opens the database in the host's own data directory to read the message as the server stored
    // it. A missing row makes at(0) throw, which fails the test.
    server::OpenDatabase("", serverDir.path())->Read([&](server::SqlSession& sql) {
        body = sql.Query("SELECT body FROM outbox WHERE recipient = $1", {"dora@example.org"}).at(0).Text(0);
    });
    std::smatch token;
    // The token is 64 lower-case hexadecimal digits; the capture group keeps it without the
    // "token=" prefix.
    ASSERT_TRUE(std::regex_search(body, token, std::regex("token=([0-9a-f]{64})"))) << body;
    const httplib::Params form = {{"Token", token[1]}, {"Password", "new-pass"}};
    // The same form is posted twice: the first post sets the password, and the second is refused
    // because the token has been used up.
    EXPECT_EQ(backend.http.Post("/Account/ResetPassword", form)->status, 200);
    EXPECT_NE(backend.http.Post("/Account/ResetPassword", form)->status, 200);

    Click("Canvas/ForgetPasswordDialog/Close");
    Click("Canvas/LoginCanvas/Panel/EmailLoginButton");
    Type("Canvas/IDLoginDialog/Email", "dora@example.org");
    Type("Canvas/IDLoginDialog/Password", "new-pass");
    Click("Canvas/IDLoginDialog/LoginButton");
    // The login with the new password shows that the page changed the real account.
    EXPECT_TRUE(UntilScene("MenuScene"));
}

TEST_F(ClientFlowTest, TheMakersFlagsStopOrWarnAtStartUp) {
    // One account flag, the toast it must bring up, and whether the player still gets into the
    // game.
    struct Case {
        maker::AccountFlag flag;
        const char* toast;
        bool entersTheGame;
    };
    for (const Case& c : {Case{maker::AccountFlag::Block, "You're banned!", false},
                          Case{maker::AccountFlag::Warn, "Warning: please play normally!", true}}) {
        // A device the maker's server knows, flagged there.
        std::unique_ptr<server::Database> database = server::OpenDatabase("", serverDir.path());
        maker::MakerStore makerStore(*database);
        const maker::MakerUser user = makerStore.Register(host->makerAppKey(), "", 0);
        ASSERT_TRUE(makerStore.SetFlag(user.userId, c.flag, true));
        // The toast text makes the folder name differ per case, so the second device does not find
        // the first one's data.
        StartDevice(std::string("flagged-") + c.toast);
        // Set before any frame runs. The login scene loads in the first frame, so its start-up
        // routine finds this user id and asks about the flagged account.
        world().prefs().SetString("dy_userid", user.userId);
        ASSERT_TRUE(TickUntil([&] { return world().log().Contains(std::string("Toast: ") + c.toast); }));
        if (c.entersTheGame) {
            EXPECT_TRUE(UntilScene("MenuScene"));
        } else {
            // A blocked device asks to quit, and the log shows that no back-end login was made
            // before that.
            EXPECT_TRUE(TickUntil([&] { return world().application().quitRequested(); }));
            EXPECT_EQ(LogCount("Got PlayFabID"), 0);
        }
    }
}

TEST_F(ClientFlowTest, ALostRelayConnectionLogsTheSameGuestInAgain) {
    StartDevice("phone");
    ASSERT_TRUE(UntilScene("MenuScene"));
    const std::string playFabId = manager().PlayFabId;
    // The connection ends without the client asking for it, so the device's flag stays false and
    // the loss leads back to the login scene.
    relay->Stop();
    ASSERT_TRUE(UntilScene("LoginSplash"));
    EXPECT_EQ(LogCount("Disconnected from photon"), 1);
    // The restarted relay listens on its old port, so the device reaches it with the settings it
    // already has.
    StartRelay();
    ASSERT_TRUE(UntilScene("MenuScene"));
    // Unlike the menu's switch-user, a lost connection keeps the saved guest identifier, so the
    // same account comes back.
    EXPECT_EQ(manager().PlayFabId, playFabId);
    EXPECT_TRUE(RelayConnection::Instance().client.InLobby());
}

// From the start-up to the first matchmaking the relay keeps a paused device for the long
// background timeout: a pause well past the short one leaves it in the lobby.
TEST_F(ClientFlowTest, TheMenuKeepsTheRelayConnectionThroughAPause) {
    StartDevice("phone");
    ASSERT_TRUE(UntilScene("MenuScene"));
    // Inside this test the name means the client's side of the connection and hides the fixture's
    // relay server.
    RelayClient& relay = RelayConnection::Instance().client;
    EXPECT_EQ(relay.backgroundTimeout, StaticStrings::photonDisconnectTimeoutLong);
    world().application().SetPaused(true);
    // No frame runs during the sleep, as on a suspended phone.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    world().application().SetPaused(false);
    // The frame after the pause lets the client take in a disconnection, if there was one, before
    // the lobby is checked.
    world().tick();
    EXPECT_TRUE(relay.InLobby());
    EXPECT_EQ(world().scenes().activeSceneName(), "MenuScene");
}

TEST_F(ClientFlowTest, TheChatComesBackAfterARestartWithoutHammeringIt) {
    StartDevice("phone");
    ASSERT_TRUE(UntilScene("MenuScene"));
    ASSERT_TRUE(TickUntil([&] { return manager().chatClient && manager().chatClient->CanChat(); }));
    chat->Stop();
    // The wait ends with the first notice, so the count is exactly 1 when the quiet period below
    // begins.
    ASSERT_TRUE(TickUntil([&] { return LogCount("Chat disconnected - Reconnect") == 1; }));
    // While the service is down the client waits between attempts instead of retrying at once.
    TickUntil([] { return false; }, 1.5);
    // The first notice and at most one retry. A client that retried in each frame would log far
    // more in 1.5 seconds.
    EXPECT_LE(LogCount("Chat disconnected - Reconnect"), 2);
    StartChat();
    // Allows 20 seconds instead of the usual 15, because the client may be in the middle of a wait
    // between attempts when the chat returns.
    EXPECT_TRUE(TickUntil([&] { return manager().chatClient && manager().chatClient->CanChat(); }, 20));
}

} // namespace
} // namespace dc
