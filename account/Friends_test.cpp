/*
 * Checks how friends meet through chat: invitations sent as private messages, presence shown in
 * the friends window, the shortening of names and the name filter. The fixture builds one world
 * and calls the manager's chat callbacks directly, then reads the results from the dialog, the
 * rows and GameManager. The last test runs two worlds against a real chat server and has to tick
 * both of them for messages to travel. GameManager is reached through the world whose scope is
 * open, so a scope comes before each use of it.
 */
#include "account/ClientServices.h"
#include "account/FacebookFriendsMenu.h"
#include "account/MyPlayerData.h"
#include "account/PhotonChatListener.h"
#include "account/PlayFabFriendScript.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "server/chat/ChatServer.h"
#include "server/common/RelayToken.h"

#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <thread>

namespace dc {
namespace {

// One device with the chat listener, the invitation dialog and the friends window; the chat
// callbacks are called as the chat client would call them.
class Friends : public ::testing::Test {
protected:
    void SetUp() override {
        WorldOptions options;
        options.logToConsole = false;
        world = std::make_unique<World>(options);
        // Opened before GameManager::Instance() and GameObject::Create, which work on the world in
        // scope.
        scope = std::make_unique<World::Scope>(*world);
        GameManager& game = GameManager::Instance();
        // The 1500 coins lie between the stakes the tests use: 1000 can be paid, 2000 cannot.
        game.myPlayerData =
            std::make_shared<MyPlayerData>(UserDataMap{{"Coins", {"1500", "", "Public"}}}, true);
        game.dialog = &GameObject::Create("NotEnoughCoins");
        game.dialog->SetActive(false);

        manager = &GameObject::Create("PlayFabManager").AddComponent<PlayFabManager>();
        // A message whose sender is this id counts as our own echo.
        manager->PlayFabId = "ME";

        GameObject& dialogObject = GameObject::Create("InvitationDialog");
        dialog = &dialogObject.AddComponent<PhotonChatListener>();
        dialog->text = &GameObject::Create("Text", &dialogObject).AddComponent<Text>();
        dialog->payoutCoinsText = &GameObject::Create("Coins", &dialogObject).AddComponent<Text>();
        // Accepted rooms are only recorded here, so a test can check which were joined and how
        // often.
        dialog->joinRoom = [this](const std::string& room) { joined.push_back(room); };
        // Starts hidden, so an active dialog later proves that an invitation opened it.
        dialogObject.SetActive(false);

        GameObject& window = GameObject::Create("FriendsWindow");
        friends = &window.AddComponent<FacebookFriendsMenu>();
        friends->friendsMenu = &window;
        friends->list = &GameObject::Create("List", &window);
        // Builds a row with the parts the tests rely on: a "FriendName" text child and a script
        // whose status text is set, since StatusText reads it without a null check.
        friends->friendPrefab2 = [](GameObject& list) -> GameObject& {
            GameObject& row = GameObject::Create("Friend", &list);
            GameObject::Create("FriendName", &row).AddComponent<Text>();
            auto& script = row.AddComponent<PlayFabFriendScript>();
            script.statusIndicatorText = &GameObject::Create("Status", &row).AddComponent<Text>();
            return row;
        };
        world->tick();
    }

    // The row number is the position in friendsObjects; at() throws when there is no such row.
    std::string StatusText(int row) {
        return friends->friendsObjects.at(row)
            ->GetComponent<PlayFabFriendScript>()
            ->statusIndicatorText->text;
    }

    std::unique_ptr<World> world;
    // Declared after the world because members are destroyed in reverse order: the scope closes
    // while its world still exists.
    std::unique_ptr<World::Scope> scope;
    PlayFabManager* manager = nullptr;
    PhotonChatListener* dialog = nullptr;
    FacebookFriendsMenu* friends = nullptr;
    std::vector<std::string> joined;
};

// The cut begins above 13 characters, not above 12: a name of 14 keeps its first 12 and gets three
// dots, while one of 13 stays whole.
TEST(FriendName, LongNamesAreCutAfterTwelveCharacters) {
    const struct {
        std::string name, shown;
    } cases[] = {
        {"ABCDEFGHIJKLMN", "ABCDEFGHIJKL..."}, // 14
        {"ABCDEFGHIJKLM", "ABCDEFGHIJKLM"},    // 13: whole
        {"Bea", "Bea"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FacebookFriendsMenu::ShownName(c.name), c.shown) << c.name;
}

// An invitation has four fields split by semicolons: the keyword, the inviter's name, the stake
// and the room. The stake of 2000 is above the 1500 coins held, so accepting must open the coins
// dialog and join nothing.
TEST_F(Friends, InvitationSetsStakeAndTextAndTooFewCoinsShowTheDialog) {
    manager->OnPrivateMessage("P7", "INVITE_TO_PLAY_PRIVATE;Player7;2000;R42", "");
    EXPECT_EQ(GameManager::Instance().payoutCoins, 2000);
    EXPECT_TRUE(dialog->gameObject().activeSelf());
    EXPECT_EQ(dialog->text->text, "Player7 invite you to private room.");
    EXPECT_EQ(dialog->payoutCoinsText->text, "2000");
    EXPECT_EQ(dialog->roomName, "R42");

    dialog->hideDialog("accepted"); // 1500 coins
    EXPECT_TRUE(GameManager::Instance().dialog->activeSelf());
    EXPECT_TRUE(joined.empty());
    // The game type is expected to be Private even though the join was refused for lack of coins.
    EXPECT_EQ(GameManager::Instance().type, MyGameType::Private);
}

// The two invitations name different rooms, so the recorded list shows that R43 came from the
// acceptance and that the refused R42 left nothing behind to join.
TEST_F(Friends, AcceptingWithEnoughCoinsJoinsAndRejectingDoesNot) {
    manager->OnPrivateMessage("P7", "INVITE_TO_PLAY_PRIVATE;Player7;1000;R42", "");
    dialog->hideDialog("rejected");
    EXPECT_TRUE(joined.empty());
    manager->OnPrivateMessage("P7", "INVITE_TO_PLAY_PRIVATE;Player7;1000;R43", "");
    dialog->hideDialog("accepted");
    EXPECT_EQ(joined, std::vector<std::string>{"R43"});
    EXPECT_EQ(GameManager::Instance().privateRoomID, "R43");
    EXPECT_FALSE(GameManager::Instance().dialog->activeSelf());
}

// While in a room, accepting only leaves it and remembers the new one; the join waits for
// OnConnectedToMaster.
TEST_F(Friends, AcceptingInsideARoomLeavesItFirstAndJoinsBackOnTheMaster) {
    bool inRoom = true;
    // Both hooks share one flag, so leaving the room is what makes inRoom answer false.
    dialog->inRoom = [&] { return inRoom; };
    dialog->leaveRoom = [&] { inRoom = false; };
    GameManager::Instance().type = MyGameType::FourPlayer;
    manager->OnPrivateMessage("P7", "INVITE_TO_PLAY_PRIVATE;Player7;1000;R41", "");
    dialog->hideDialog("rejected"); // a refusal keeps the room and the game type
    // Reaching the master after a refusal must not join R41.
    dialog->OnConnectedToMaster();
    EXPECT_TRUE(inRoom);
    EXPECT_EQ(GameManager::Instance().type, MyGameType::FourPlayer);
    EXPECT_TRUE(joined.empty());

    manager->OnPrivateMessage("P7", "INVITE_TO_PLAY_PRIVATE;Player7;1000;R42", "");
    dialog->hideDialog("accepted");
    EXPECT_FALSE(inRoom);
    // Nothing may be joined yet: the room has been left, but the master has not been reached.
    EXPECT_TRUE(joined.empty());
    dialog->OnConnectedToMaster();
    // The second call shows that the remembered room is used once; R42 must appear a single time.
    dialog->OnConnectedToMaster();
    EXPECT_EQ(joined, std::vector<std::string>{"R42"});
}

// Each case breaks one condition: a foreign sender, the keyword, a numeric stake and a room field.
TEST_F(Friends, MessagesThatAreNoInvitationForUsOpenNothing) {
    const struct {
        std::string sender, message, why;
    } cases[] = {
        {"ME", "INVITE_TO_PLAY_PRIVATE;Me;2000;R42", "our own message, echoed"},
        {"P7", "hello", "no invitation"},
        {"P7", "INVITE_TO_PLAY_PRIVATE;Player7;lots;R42", "stake not a number"},
        {"P7", "INVITE_TO_PLAY_PRIVATE;Player7;2000", "no room"},
    };
    for (const auto& c : cases) {
        manager->OnPrivateMessage(c.sender, c.message, "");
        EXPECT_FALSE(dialog->gameObject().activeSelf()) << c.why;
        // Two of the messages carry a stake of 2000, so this also shows that a message turned down
        // for its sender or its missing room does not leave its stake in payoutCoins.
        EXPECT_NE(GameManager::Instance().payoutCoins, 2000) << c.why;
    }
}

TEST_F(Friends, InvitationsSwitchedOffOnlyLog) {
    // The value 1 switches invitations off, although the key reads as if it enabled them. The
    // key's spelling must match the one the code reads.
    world->prefs().SetInt("EnablePrivateRoomRequestes", 1);
    manager->OnPrivateMessage("P7", "INVITE_TO_PLAY_PRIVATE;Player7;2000;R42", "");
    EXPECT_FALSE(dialog->gameObject().activeSelf());
    EXPECT_TRUE(world->log().Contains("Invitations OFF"));
}

// A message from another player leaves invitationID alone, while one from the challenged friend
// empties it even when its text is no invitation.
TEST_F(Friends, AMessageFromTheChallengedFriendClearsTheChallenge) {
    GameManager::Instance().invitationID = "P7";
    manager->OnPrivateMessage("P8", "hi", "");
    EXPECT_EQ(GameManager::Instance().invitationID, "P7");
    manager->OnPrivateMessage("P7", "hi", "");
    EXPECT_EQ(GameManager::Instance().invitationID, "");
}

TEST_F(Friends, PresenceUpdatesTheListAndTheRows) {
    auto& statuses = GameManager::Instance().friendsStatuses;
    // No row exists yet, so the status can only be kept in friendsStatuses; addPlayFabFriends must
    // then apply it to Ann's new row.
    manager->OnStatusUpdate("A", 2, false, ""); // before the window shows: kept
    friends->addPlayFabFriends({"A", "B"}, {"Ann", ""});
    EXPECT_EQ(StatusText(0), "Online");
    EXPECT_FALSE(friends->friendsObjects[1]->activeSelf()) << "a row without a name waits for it";
    friends->updateName(1, "Bob");
    EXPECT_TRUE(friends->friendsObjects[1]->activeSelf());

    manager->OnStatusUpdate("B", 2, false, "");
    manager->OnStatusUpdate("A", 0, false, "");
    // The row keeps its last known text, "Offline", while the list still records the 5.
    manager->OnStatusUpdate("A", 5, false, ""); // not a status the rows show
    EXPECT_EQ(StatusText(0), "Offline");
    EXPECT_EQ(StatusText(1), "Online");
    // There is one entry per user, changed in place and ordered by first arrival: A went through
    // 2, 0 and 5 and still has a single entry.
    EXPECT_EQ(statuses, (std::vector<std::vector<std::string>>{{"A", "5"}, {"B", "2"}}));

    // A user without a row is added to the list too.
    manager->OnStatusUpdate("Stranger", 2, false, "");
    EXPECT_EQ(statuses.back(), (std::vector<std::string>{"Stranger", "2"}));
}

// The match ignores case and may lie inside the name: "ANN" finds Annabel and also Joanna, but not
// Bob.
TEST_F(Friends, FilterKeepsRowsWhoseShownNameContainsTheText) {
    friends->addPlayFabFriends({"A", "B", "C"}, {"Annabel", "Bob", "Joanna"});
    GameObject& field = GameObject::Create("Filter");
    friends->filterInputField = &field.AddComponent<InputField>();
    friends->filterInputField->SetText("ANN");
    friends->FilterFriends();
    std::vector<bool> shown;
    for (GameObject* row : friends->friendsObjects)
        shown.push_back(row->activeSelf());
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
}

} // namespace
} // namespace dc

namespace dc {
namespace {

// Two devices with their PlayFabManagers on the real chat service (loopback): once subscribed
// each is online, presence comes at once and on every change, and a challenge opens the dialog.
TEST(FriendsOnChat, PresenceAndAChallengeReachTheFriend) {
    // The server gets this key and the device tokens are issued with it, so both must use the same
    // one.
    constexpr const char* kKey = "friends-test-key";
    server::ChatServer chat;
    server::ChatServerOptions options;
    options.tokenKey = kKey;
    options.appId = StaticStrings::PhotonChatID;
    // The server reports the port it listens on; zero means it did not start, and the test stops
    // before a device tries to connect.
    const uint16_t port = chat.Start(options);
    ASSERT_NE(port, 0);

    struct Device {
        std::unique_ptr<World> world;
        PlayFabManager* manager = nullptr;
        PhotonChatListener* dialog = nullptr;
    };
    // Gives each device its own world, and so its own GameManager. The scope lasts only until the
    // return, so later code must open it again.
    auto makeDevice = [&](const std::string& id) {
        Device d;
        WorldOptions worldOptions;
        worldOptions.logToConsole = false;
        d.world = std::make_unique<World>(worldOptions);
        World::Scope scope(*d.world);
        // Set before connectToChat, which needs the port, the id and the token in place.
        ClientServices::Of(*d.world).chat.port = port;
        d.manager = &GameObject::Create("PlayFabManager").AddComponent<PlayFabManager>();
        d.manager->PlayFabId = id;
        // The time given lies 60 seconds ahead, longer than the four waits below can take together
        // at up to five seconds each.
        d.manager->authToken =
            server::IssueRelayToken(kKey, StaticStrings::PhotonChatID, id, std::time(nullptr) + 60);
        d.dialog = &GameObject::Create("InvitationDialog").AddComponent<PhotonChatListener>();
        d.dialog->text = &GameObject::Create("Text", &d.dialog->gameObject()).AddComponent<Text>();
        GameManager::Instance().invitationDialog = &d.dialog->gameObject();
        d.dialog->gameObject().SetActive(false);
        d.manager->connectToChat();
        return d;
    };
    Device a = makeDevice("A");
    Device b = makeDevice("B");
    // Ticks both worlds in turn on this thread, each in its own scope, until the condition holds
    // or five seconds pass. The condition is asked once more at the end, so a change made by the
    // last tick still counts.
    auto runUntil = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            for (Device* d : {&a, &b}) {
                World::Scope scope(*d->world);
                d->world->tick();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    // Gives an empty string for a user with no entry yet, which equals neither "2" nor "0", so a
    // wait goes on until a status has really arrived.
    auto statusOf = [](Device& d, const std::string& user) {
        World::Scope scope(*d.world);
        for (const auto& entry : GameManager::Instance().friendsStatuses)
            if (entry[0] == user) return entry[1];
        return std::string();
    };
    // Both connected: a request on a connection still being made is dropped.
    ASSERT_TRUE(runUntil([&] {
        return a.world->log().Contains("Subscribed to CHAT - set online status!") &&
               b.world->log().Contains("Subscribed to CHAT - set online status!");
    }));
    {
        World::Scope scope(*a.world);
        a.manager->chatClient->AddFriends({"B"});
    }
    EXPECT_TRUE(runUntil([&] { return statusOf(a, "B") == "2"; })) << "B's status at once";

    {
        World::Scope scope(*a.world);
        // This name travels in the invitation and appears in B's dialog text.
        GameManager::Instance().nameMy = "Ann";
        // The second argument supplies the last two invitation fields: stake 0 and room R42.
        a.manager->challengeFriend("B", "0;R42");
    }
    EXPECT_TRUE(runUntil([&] { return b.dialog->gameObject().activeSelf(); }));
    EXPECT_EQ(b.dialog->text->text, "Ann invite you to private room.");
    EXPECT_FALSE(a.dialog->gameObject().activeSelf()) << "the echo of our own invitation";

    {
        World::Scope scope(*b.world);
        b.manager->chatClient->Disconnect();
    }
    EXPECT_TRUE(runUntil([&] { return statusOf(a, "B") == "0"; })) << "B going offline";
    // Each manager is destroyed in its own world's scope, and the tick lets that take effect while
    // the world and the chat server still exist.
    for (Device* d : {&a, &b}) {
        World::Scope scope(*d->world);
        GameObject::Destroy(d->manager->gameObject());
        d->world->tick();
    }
}

} // namespace
} // namespace dc
