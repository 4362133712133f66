/*
 * Checks the friends feature from the user's side: a friend request is accepted, an opponent is
 * added from the match menu, and the friends window fills with rows, names and avatars. Accounts
 * are made first, and the one logged in last plays the local user. Answers from the back-end and
 * pictures arrive over later frames, so the tests wait with Settle or TickUntil before checking.
 * Windows are built hidden and shown when complete, because showing one is what loads its list.
 */
#include "account/FacebookFriendsMenu.h"
#include "account/MyPlayerData.h"
#include "account/PhotonChatListener2.h"
#include "account/PlayFabAddFriend.h"
#include "account/PlayFabFriendScript.h"
#include "account/PlayFabManager.h"
#include "account/SocialOnLoopback.h"
#include "account/StaticStrings.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/EnumPhoton.h"
#include "match/GameManager.h"
#include "match/PlayerObject.h"
#include "match/StaticGameVariablesController.h"
#include "match/TestRoomRelay.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace dc {
namespace {

using namespace std::chrono_literals;

// One device against the real back-end (and social-network stand-in) on loopback: friends are
// added through the friend-request dialog and listed in the friends window.
using FriendsOnTheBackend = SocialOnLoopback;

TEST_F(FriendsOnTheBackend, AnAcceptedRequestPutsTheFriendInTheListWithItsName) {
    const std::string bea = Guest("Beatrice Longname");
    // Al logs in second and is therefore the local player, the one whose list receives Beatrice.
    Guest("Al");

    GameObject& requestObject = GameObject::Create("InvitationDialog");
    auto& request = requestObject.AddComponent<PhotonChatListener2>();
    request.addedFriendWindow = &GameObject::Create("AddedFriendWindow");
    // Starts hidden so that its being active later can only come from accepting the request.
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
    // Hidden before the component is added: the load starts when the window is shown, and by then
    // the list, the row maker and the GameManager entry have to be set.
    window.SetActive(false);
    auto& friends = window.AddComponent<FacebookFriendsMenu>();
    friends.friendsMenu = &window;
    friends.list = &GameObject::Create("List", &window);
    // Makes the parts of a row that this test reads back: a child named "FriendName" with a Text,
    // and the script that carries the friend's id.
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
    // The name has 17 characters; the row shows the first 12, "Beatrice Lon", followed by three
    // dots.
    EXPECT_EQ(row.FindChild("FriendName")->GetComponent<Text>()->text, "Beatrice Lon...");
    EXPECT_TRUE(row.activeSelf());
    EXPECT_EQ(GameManager::Instance().friendsIDForStatus, std::vector<std::string>{bea});
}

TEST_F(FriendsOnTheBackend, TheSmallMenuAddsTheOpponentOnceAndTellsTheRoom) {
    const std::string bea = Guest("Bea");
    const std::string al = Guest("Al");
    GameManager& game = GameManager::Instance();
    // The computer seat and the local player come before Bea on purpose, so the search has to pass
    // over both to reach her.
    game.playerObjects = {std::make_shared<PlayerObject>("Bot", "_BOT1", nullptr),
                          std::make_shared<PlayerObject>("Al", al, nullptr),
                          std::make_shared<PlayerObject>("Bea", bea, nullptr)};
    world->tick(); // the manager starts: the local id is known
    ASSERT_EQ(FirstOpponentId(al), bea) << "neither ourselves nor a computer seat";

    GameObject& menu = GameObject::Create("SmallMenu");
    // The heights are chosen to show the menu shrinking: 300 less the button's 100 leaves the 200
    // expected once the button is hidden.
    menu.transform().sizeDelta = {200, 300};
    GameObject& button = GameObject::Create("AddFriendButton", &menu);
    button.transform().sizeDelta = {200, 100};
    auto& check = menu.AddComponent<CheckIfPlayerIsFriend>();
    check.mainObject = &menu;
    check.AddFriendButton = &button;
    Settle();
    EXPECT_TRUE(button.activeSelf()) << "not friends yet";

    TestRoomRelay relay({{1, al}, {2, bea}});
    // Added only after the friendship check has finished with the button visible, so the button's
    // disappearance below is the result of adding the friend.
    auto& add = menu.AddComponent<PlayFabAddFriend>();
    add.relay = &relay;
    add.AddFriend();
    Settle();
    // Exactly one event, so adding one friend tells the room once.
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

// A friends window as the menu builds it, each row with its avatar image and buttons.
FacebookFriendsMenu& FriendsWindow() {
    // The window is returned hidden. The caller finishes its setup and then activates it to start
    // the load.
    GameObject& window = GameObject::Create("FriendsWindow");
    window.SetActive(false);
    auto& friends = window.AddComponent<FacebookFriendsMenu>();
    friends.friendsMenu = &window;
    friends.list = &GameObject::Create("List", &window);
    // One maker serves both kinds of row, so a test can read any row in the same way. It captures
    // nothing and so stays valid after this function returns.
    auto row = [](GameObject& list) -> GameObject& {
        GameObject& made = GameObject::Create("Friend", &list);
        GameObject::Create("FriendName", &made).AddComponent<Text>();
        // The image sits one level deeper, matching the path "Avatar/FriendAvatar" that AvatarOf
        // follows.
        GameObject::Create("FriendAvatar", &GameObject::Create("Avatar", &made)).AddComponent<Image>();
        GameObject::Create("InviteFriendButton", &made).AddComponent<Button>();
        made.AddComponent<PlayFabFriendScript>();
        return made;
    };
    friends.friendPrefab = row;
    friends.friendPrefab2 = row;
    GameManager::Instance().facebookFriendsMenu = &window;
    return friends;
}

// Null means that no picture has been set, either not yet or not at all. The row must have the
// avatar child, since the lookup is dereferenced directly.
std::shared_ptr<Sprite> AvatarOf(const GameObject& row) {
    return row.FindChild("Avatar/FriendAvatar")->GetComponent<Image>()->sprite;
}

// Back-end friends show the avatar they chose (built in, or their social-network picture); a
// player logged in through the social network also sees the network's invitable friends, and
// inviting one earns the invite reward.
TEST_F(FriendsOnTheBackend, RowsShowAvatarsAndInvitableFriendsEarnTheInviteReward) {
    // This account does double duty: its picture becomes the avatar of the back-end friend Sam,
    // and the account itself is the invitable friend at the end.
    const std::string samSocialId = SocialLogin("Sam Social");
    const std::string picture = Address("social") + "/picture/" + samSocialId + "?size=100";
    // The three friends cover the three avatar cases: a built-in index, a network picture by
    // address, and an index outside the table.
    const std::string builtIn = Guest("Bo", {{"AvatarIndex", "3"}});
    const std::string social = Guest("Sam", {{"AvatarIndex", "fb"}, {"PlayerAvatarUrl", picture}});
    const std::string odd = Guest("Odd", {{"AvatarIndex", "99"}});
    // Logged in last among the guests, so the three friends are added to this account.
    Guest("Me");
    for (const std::string& id : {builtIn, social, odd})
        BackendClient::Current().AddFriend(
            id, [] {}, [](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
    Settle();
    SocialLogin("Me Social");
    GameManager& game = GameManager::Instance();
    // A known balance of 1000 makes the reward visible: the invitation must bring it to 1250.
    game.myPlayerData = std::make_shared<MyPlayerData>(UserDataMap{{"Coins", {"1000", "", "Public"}}}, true);

    GameObject& tables = GameObject::Create(StaticGameVariablesController::kElementName);
    auto& avatars = tables.AddComponent<StaticGameVariablesController>();
    // Sixteen sprites give the indices 0 to 15, so 3 finds one and 99 does not.
    for (int i = 0; i < 16; ++i)
        avatars.avatars.push_back(std::make_shared<Sprite>());

    FacebookFriendsMenu& friends = FriendsWindow();
    friends.gameObject().SetActive(true); // showing the window loads the list
    // Three back-end friends plus one invitable friend make four rows.
    ASSERT_TRUE(TickUntil([&] { return friends.friendsObjects.size() == 4; }));
    auto rowOf = [&](const std::string& id) -> GameObject& {
        for (GameObject* row : friends.friendsObjects)
            if (row->GetComponent<PlayFabFriendScript>()->playfabID == id) return *row;
        // ADD_FAILURE records the problem but does not return, so some row must still be handed
        // back. The front one exists because four rows were asserted before.
        ADD_FAILURE() << "no row for " << id;
        return *friends.friendsObjects.front();
    };
    ASSERT_TRUE(TickUntil([&] { return AvatarOf(rowOf(builtIn)) && AvatarOf(rowOf(social)); }));
    EXPECT_EQ(AvatarOf(rowOf(builtIn)), avatars.avatars[3]);
    EXPECT_EQ(AvatarOf(rowOf(social))->width, 100) << "the social network's picture";
    // An absent picture proves something only when nothing is still under way; before this wait,
    // null could just mean that the answer had not come.
    Settle();
    EXPECT_EQ(AvatarOf(rowOf(odd)), nullptr) << "an index outside the table shows none";

    // After the three back-end friends, the network's other account: the invitable friend.
    GameObject& invitable = *friends.friendsObjects.back();
    EXPECT_EQ(invitable.FindChild("FriendName")->GetComponent<Text>()->text, "Sam Social");
    EXPECT_TRUE(TickUntil([&] { return AvatarOf(invitable) != nullptr; }));
    invitable.FindChild("InviteFriendButton")->GetComponent<Button>()->onClick.Invoke();
    // The local balance is checked first; after Settle the stored one is read straight from the
    // back-end, which shows that the reward was written and not only displayed.
    ASSERT_TRUE(TickUntil([&] { return game.myPlayerData->GetCoins() == 1250; }));
    Settle();
    std::string stored;
    BackendClient::Current().GetUserData(
        manager->PlayFabId, [&](const UserDataMap& data) { stored = data.at("Coins").Value; },
        [](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
    Settle();
    EXPECT_EQ(stored, "1250");
}

} // namespace
} // namespace dc
