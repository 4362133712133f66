/*
 * Checks the player-information window in two steps: first the rounding of the win rate on its
 * own, then a window built by hand and filled through ShowPlayerInfo. The second test depends on
 * its order: the window's parts are assigned, one tick runs Start so that the default avatar is
 * remembered, and only then is the image changed and the seat shown.
 */
#include "account/MyPlayerData.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "menu/PlayerInfoController.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

TEST(PlayerInfoController, WinRate) {
    struct Case {
        int won, played;
        const char* shown;
    };
    // The pairs cover zero wins, zero games played, a full score and ordinary rounding: 3 of 7 is
    // 42.86 percent, shown as 43%.
    const Case cases[] = {
        {3, 7, "43%"},  {0, 7, "0%"},  {3, 0, "0%"},
        {7, 7, "100%"}, {1, 8, "12%"}, // 12.5 rounds to the even 12
        {3, 8, "38%"},                 // 37.5 rounds to the even 38
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayerInfoController::WinRate(c.won, c.played), c.shown) << c.won << "/" << c.played;
}

TEST(PlayerInfoController, ASeatWithoutAvatarShowsTheDefaultAndItsStatistics) {
    WorldOptions options;
    options.logToConsole = false;
    World world(options);
    World::Scope scope(world);
    GameObject& holder = GameObject::Create("PlayerInfoWindow");
    auto& info = holder.AddComponent<PlayerInfoController>();
    info.window = &GameObject::Create("Window", &holder);
    // The window begins hidden so that the later check proves ShowPlayerInfo opens it.
    info.window->SetActive(false);
    info.avatar = &GameObject::Create("Avatar", info.window).AddComponent<Image>();
    const auto defaultAvatar = Sprite::Create("default", 0, 0, {});
    // Must be set before the tick, because Start takes the default avatar from this image.
    info.avatar->sprite = defaultAvatar;
    // FourPlayerWinsText gets no label here and stays null.
    Text** labels[] = {&info.playerName,          &info.TotalEarningsValue, &info.CurrentMoneyValue,
                       &info.GamesWonValue,       &info.WinRateValue,       &info.TwoPlayerWinsValue,
                       &info.FourPlayerWinsValue, &info.GamesPlayedValue};
    for (Text** label : labels)
        *label = &GameObject::Create("Label", info.window).AddComponent<Text>();
    info.addFriendButton = &GameObject::Create("AddFriend", info.window);
    info.editProfileButton = &GameObject::Create("EditProfile", info.window);
    world.tick();

    info.avatar->sprite = Sprite::Create("someone", 0, 0, {}); // shown for an earlier seat
    // Games won are the sum of both modes, 1 + 2 = 3, and 3 of 7 games gives the 43% expected
    // below.
    auto record = std::make_shared<MyPlayerData>(UserDataMap{{"GamesPlayed", {"7", "", "Public"}},
                                                             {"TwoPlayerWins", {"1", "", "Public"}},
                                                             {"FourPlayerWins", {"2", "", "Public"}},
                                                             {"TotalEarnings", {"5000", "", "Public"}},
                                                             {"Coins", {"250", "", "Public"}}},
                                                 false);
    info.ShowPlayerInfo(nullptr, "Bot", record);
    EXPECT_TRUE(info.window->activeSelf());
    EXPECT_EQ(info.avatar->sprite, defaultAvatar);
    EXPECT_EQ(info.playerName->text, "Bot");
    EXPECT_EQ(info.GamesWonValue->text, "3");
    EXPECT_EQ(info.WinRateValue->text, "43%");
    EXPECT_EQ(info.TotalEarningsValue->text, "5000");
    EXPECT_EQ(info.CurrentMoneyValue->text, "250");
    EXPECT_EQ(info.GamesPlayedValue->text, "7");
    // A seat offers the friend button and not the profile editing.
    EXPECT_TRUE(info.addFriendButton->activeSelf());
    EXPECT_FALSE(info.editProfileButton->activeSelf());
}

} // namespace
} // namespace dc
