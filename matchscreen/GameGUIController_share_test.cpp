#include "account/MyPlayerData.h"
#include "account/SocialOnLoopback.h"
#include "matchscreen/GameGUIController.h"

namespace dc {
namespace {

using FinishWindowPost = SocialOnLoopback;

// The finish window's POST shares the store page through the social-network stand-in and pays
// the share reward for a share that went through, and only for one.
TEST_F(FinishWindowPost, ASharedLinkPaysFiftyCoins) {
    const std::string me = Guest("Poster");
    GameManager& game = GameManager::Instance();
    game.myPlayerData = std::make_shared<MyPlayerData>(UserDataMap{{"Coins", {"1000", "", "Public"}}}, true);
    // The button's handler needs no built match screen: its object stays inactive.
    GameObject& object = GameObject::Create("GameGUIController");
    object.SetActive(false);
    auto& screen = object.AddComponent<GameGUIController>();
    auto coins = [&] { return game.myPlayerData->GetCoins(); };

    screen.FacebookShare(); // a guest has no social network to share on
    Settle();
    EXPECT_EQ(coins(), 1000);

    SocialLogin("Poster Social");
    screen.FacebookShare();
    ASSERT_TRUE(TickUntil([&] { return world->log().Contains("ShareLink success!"); }));
    EXPECT_EQ(coins(), 1050);
    Settle();
    std::string stored;
    BackendClient::Current().GetUserData(
        me, [&](const UserDataMap& data) { stored = data.at("Coins").Value; },
        [](const BackendError& error) { ADD_FAILURE() << error.errorMessage; });
    Settle();
    EXPECT_EQ(stored, "1050");

    // A share the network refuses (the session has ended) pays nothing.
    facebook->social.LogOut();
    screen.FacebookShare();
    ASSERT_TRUE(TickUntil([&] { return world->log().Contains("ShareLink Error: "); }));
    Settle();
    EXPECT_EQ(coins(), 1050);
}

} // namespace
} // namespace dc
