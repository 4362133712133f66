#include "account/FacebookFriendsMenu.h"
#include "account/PhotonChatListener2.h"
#include "account/PlayFabAddFriend.h"
#include "account/PlayFabFriendScript.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "match/EnumPhoton.h"
#include "match/GameManager.h"
#include "match/PlayerObject.h"
#include "match/TestRoomRelay.h"
#include "platform/backend/BackendClient.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace dc {
namespace {

using namespace std::chrono_literals;

// One device against the real back-end on loopback: friends are added through the friend-request
// dialog and listed in the friends window.
class FriendsOnTheBackend : public ::testing::Test {
protected:
    void SetUp() override {
        storage = std::make_unique<server::TestStorage>("sqlite");
        server::ServerHostOptions options;
        options.dataDir = storage->dir.path();
        options.databaseUrl = storage->url;
        options.only = {"backend"};
        host = std::make_unique<server::ServerHost>(options);
        host->Start();
        WorldOptions worldOptions;
        worldOptions.logToConsole = false;
        world = std::make_unique<World>(worldOptions);
        scope = std::make_unique<World::Scope>(*world);
        BackendClient::Current().Configure("http://127.0.0.1:" + std::to_string(host->port("backend")),
                                           StaticStrings::PlayFabTitleID);
        manager = &GameObject::Create("PlayFabManager").AddComponent<PlayFabManager>();
    }

    void TearDown() override {
        scope.reset();
        world.reset();
        if (host) host->Stop();
    }

    void Settle() {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        do {
            world->tick();
            std::this_thread::sleep_for(1ms);
        } while (BackendClient::Current().pending() > 0 && std::chrono::steady_clock::now() < deadline);
        ASSERT_EQ(BackendClient::Current().pending(), 0u);
    }

    // Logs in a new guest with that player name; returns its account identifier.
    std::string Guest(const std::string& name) {
        std::string id;
        BackendClient::Current().LoginWithCustomID(
            "guest-" + name, true, [&](const LoginResult& result) { id = result.PlayFabId; },
            [](const BackendError& error) { ADD_FAILURE() << error.errorMessage; });
        Settle();
        BackendClient::Current().UpdateUserData(
            {{"PlayerName", name}}, UserDataPermission::Public, [] {},
            [](const BackendError& error) { ADD_FAILURE() << error.errorMessage; });
        Settle();
        manager->PlayFabId = id;
        return id;
    }

    std::unique_ptr<server::TestStorage> storage;
    std::unique_ptr<server::ServerHost> host;
    std::unique_ptr<World> world;
    std::unique_ptr<World::Scope> scope;
    PlayFabManager* manager = nullptr;
};

TEST_F(FriendsOnTheBackend, AnAcceptedRequestPutsTheFriendInTheListWithItsName) {
    const std::string bea = Guest("Beatrice Longname");
    Guest("Al");

    GameObject& requestObject = GameObject::Create("InvitationDialog");
    auto& request = requestObject.AddComponent<PhotonChatListener2>();
    request.addedFriendWindow = &GameObject::Create("AddedFriendWindow");
    request.addedFriendWindow->SetActive(false);
    request.showInvitationDialog("Beatrice Longname", bea, "");
    request.accept();
    Settle();
    EXPECT_TRUE(request.addedFriendWindow->activeSelf());
    EXPECT_TRUE(world->log().Contains("Added friend successfully"));

    request.accept(); // already friends: the window shows all the same
    Settle();
    EXPECT_TRUE(world->log().Contains("Error adding friend: UsersAlreadyFriends"));

    GameObject& window = GameObject::Create("FriendsWindow");
    window.SetActive(false);
    auto& friends = window.AddComponent<FacebookFriendsMenu>();
    friends.friendsMenu = &window;
    friends.list = &GameObject::Create("List", &window);
    friends.friendPrefab2 = [](GameObject& list) -> GameObject& {
        GameObject& row = GameObject::Create("Friend", &list);
        GameObject::Create("FriendName", &row).AddComponent<Text>();
        row.AddComponent<PlayFabFriendScript>();
        return row;
    };
    GameManager::Instance().facebookFriendsMenu = &window;
    window.SetActive(true); // showing the window loads the list
    Settle();
    ASSERT_EQ(friends.friendsObjects.size(), 1u);
    GameObject& row = *friends.friendsObjects[0];
    EXPECT_EQ(row.GetComponent<PlayFabFriendScript>()->playfabID, bea);
    EXPECT_EQ(row.FindChild("FriendName")->GetComponent<Text>()->text, "Beatrice Lon...");
    EXPECT_TRUE(row.activeSelf());
    EXPECT_EQ(GameManager::Instance().friendsIDForStatus, std::vector<std::string>{bea});
}

TEST_F(FriendsOnTheBackend, TheSmallMenuAddsTheOpponentOnceAndTellsTheRoom) {
    const std::string bea = Guest("Bea");
    const std::string al = Guest("Al");
    GameManager& game = GameManager::Instance();
    game.playerObjects = {std::make_shared<PlayerObject>("Bot", "_BOT1", nullptr),
                          std::make_shared<PlayerObject>("Al", al, nullptr),
                          std::make_shared<PlayerObject>("Bea", bea, nullptr)};
    world->tick(); // the manager starts: the local id is known
    ASSERT_EQ(FirstOpponentId(al), bea) << "neither ourselves nor a computer seat";

    GameObject& menu = GameObject::Create("SmallMenu");
    menu.transform().sizeDelta = {200, 300};
    GameObject& button = GameObject::Create("AddFriendButton", &menu);
    button.transform().sizeDelta = {200, 100};
    auto& check = menu.AddComponent<CheckIfPlayerIsFriend>();
    check.mainObject = &menu;
    check.AddFriendButton = &button;
    Settle();
    EXPECT_TRUE(button.activeSelf()) << "not friends yet";

    TestRoomRelay relay({{1, al}, {2, bea}});
    auto& add = menu.AddComponent<PlayFabAddFriend>();
    add.relay = &relay;
    add.AddFriend();
    Settle();
    ASSERT_EQ(relay.raised.size(), 1u);
    EXPECT_EQ(relay.raised[0].first, static_cast<std::uint8_t>(EnumPhoton::AddedOpponent));
    EXPECT_EQ(relay.raised[0].second, RelayContent(1));
    EXPECT_FALSE(button.activeSelf());
    EXPECT_EQ(menu.transform().sizeDelta.y, 200);

    // The next match against the same opponent starts with the button hidden.
    GameObject& nextMenu = GameObject::Create("SmallMenu");
    GameObject& nextButton = GameObject::Create("AddFriendButton", &nextMenu);
    auto& nextCheck = nextMenu.AddComponent<CheckIfPlayerIsFriend>();
    nextCheck.mainObject = &nextMenu;
    nextCheck.AddFriendButton = &nextButton;
    world->tick();
    Settle();
    EXPECT_FALSE(nextButton.activeSelf());
    EXPECT_TRUE(world->log().Contains("Already friends"));
}

} // namespace
} // namespace dc
