/*
 * Tests the free-gift button: first its countdown text as a plain function of two tick counts,
 * then the whole cycle of watching, being paid, doubling and waiting. The fixture builds the
 * button, countdown and reward window by hand in a World of its own and swaps the video for a
 * callback that answers at once. A test picks the outcome through videoCompletes before it calls
 * GetCoins, then moves the world's time and looks at the button, balance, window and pending
 * notices.
 */
#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Ticks.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "menu/WatchVideoCoins.h"
#include "platform/notify/LocalNotifications.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

TEST(WatchVideoCoinsCountdown, ShowsTheHoursMinutesAndSecondsLeft) {
    const std::int64_t s = TicksPerSecond;
    EXPECT_EQ(WatchVideoCoins::Countdown(3600 * s, 1 * s), "00:59:59");
    EXPECT_EQ(WatchVideoCoins::Countdown(3600 * s, 3600 * s), "");
    EXPECT_EQ(WatchVideoCoins::Countdown(3600 * s, 3601 * s), "");
    EXPECT_EQ(WatchVideoCoins::Countdown(3600 * s, 3600 * s - s / 2), ""); // under a second left
    // At tick 0 the whole 7261 seconds are left: 2 hours, 1 minute and 1 second.
    EXPECT_EQ(WatchVideoCoins::Countdown(2 * 3600 * s + 61 * s, 0), "02:01:01");
}

class VideoGift : public ::testing::Test {
protected:
    void SetUp() override {
        options.logToConsole = false;
        world = std::make_unique<World>(options);
        scope = std::make_unique<World::Scope>(*world);
        auto& manager = GameObject::Create("PlayFabManager").AddComponent<PlayFabManager>();
        manager.coinFlyEffect = [](int) {};
        LocalPlayerData().data = UserDataMap{{"Coins", {"0", "", "Public"}}};
        GameObject& button = GameObject::Create("VideoRewardButton");
        GameObject& countdown = GameObject::Create("GiftTime", &button);
        gift = &button.AddComponent<WatchVideoCoins>();
        gift->_Button = &button.AddComponent<Button>();
        gift->GiftTime = &GameObject::Create("Text", &countdown).AddComponent<Text>();
        gift->windows = &GameObject::Create("VideoRewardWindow");
        gift->windows->SetActive(false);
        // The callback runs inside the call, so the result is already in when GetCoins returns;
        // videoCompletes is read at that moment.
        gift->showVideo = [this](std::function<void(bool)> done) { done(videoCompletes); };
        world->tick();
    }

    void TearDown() override {
        LocalPlayerData() = MyPlayerData();
        // The scope was made from *world, so it has to go before the world does.
        scope.reset();
        world.reset();
    }

    WorldOptions options;
    std::unique_ptr<World> world;
    std::unique_ptr<World::Scope> scope;
    WatchVideoCoins* gift = nullptr;
    bool videoCompletes = true;
};

TEST_F(VideoGift, AWatchedVideoPaysAndWaitsAnHour) {
    EXPECT_TRUE(gift->_Button->interactable); // no "FreeGift" yet: available at once
    gift->GetCoins();
    EXPECT_EQ(LocalPlayerData().GetCoins(), 250);
    EXPECT_TRUE(gift->windows->activeSelf());
    world->advance(0.99); // a second later, less the real time this test takes
    EXPECT_FALSE(gift->_Button->interactable);
    EXPECT_EQ(gift->GiftTime->text, "00:59:59");
    ASSERT_EQ(LocalNotifications::Of(*world).pending().size(), 1u);
    EXPECT_EQ(LocalNotifications::Of(*world).pending()[0].id, 2);

    // Doubling pays a second 250 on top of the first and closes the reward window.
    gift->DoubleCoins();
    EXPECT_EQ(LocalPlayerData().GetCoins(), 500);
    EXPECT_FALSE(gift->windows->activeSelf());

    // 3599.01 s on top of the 0.99 s above makes exactly the 3600 s the gift waits.
    world->ShiftWallClock(3599LL * 1'000'000'000 + 10'000'000); // the hour has passed
    world->tick();
    EXPECT_TRUE(gift->_Button->interactable);
    EXPECT_FALSE(gift->GiftTime->gameObject().parent()->activeSelf());
}

TEST_F(VideoGift, AnUnfinishedVideoChangesNothing) {
    videoCompletes = false;
    gift->GetCoins();
    world->tick();
    EXPECT_EQ(LocalPlayerData().GetCoins(), 0);
    EXPECT_TRUE(gift->_Button->interactable);
    EXPECT_FALSE(gift->windows->activeSelf());
    EXPECT_TRUE(LocalNotifications::Of(*world).pending().empty());
}

TEST_F(VideoGift, WithNotificationsOffNothingIsScheduledAndAPendingGiftNoticeIsCancelled) {
    // Id 2 is the one the gift's own notice uses, so this stands for a notice left from an earlier
    // gift.
    LocalNotifications::Of(*world).Schedule(2, 60'000, "", "");
    world->prefs().SetInt("EnableNotifications", 1); // 1 is off
    gift->GetCoins();
    EXPECT_TRUE(LocalNotifications::Of(*world).pending().empty());
}

} // namespace
} // namespace dc
