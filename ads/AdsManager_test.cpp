/*
 * Tests the advert calls from `AdsManager` down to the simulated networks, in a world with its own
 * data folder. Most tests install a rule directly from JSON text, run frames until an advert has
 * loaded, then work the overlay through the driver and look at the answers. Others use `GoogleAds`
 * alone to check loading, test units and banner width, and the last one checks that only one
 * manager survives.
 */
#include "ads/AdsConfigBuilder.h"
#include "ads/AdsManager.h"
#include "ads/CountCycleAdsRules.h"
#include "ads/GoogleAds.h"
#include "ads/UnionAdsHelper.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/testing/Driver.h"
#include "platform/adnet/AdNetwork.h"
#include "platform/adnet/VideoNetwork.h"
#include "platform/analytics/Analytics.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace dc {
namespace {

using Json = nlohmann::json;

// Gives the server-side text for a single network named N. It carries no weight or limits, so the
// rule's own defaults apply, and without units only the app identifier is there.
std::string OneNetwork(const std::string& type, bool withUnits) {
    Json entry = {{"AppID", {{"IOS", ""}, {"Android", "app-1"}}}, {"Name", "N"}, {"Type", type}};
    if (withUnits) {
        entry["RewardedVideoID"] = {{"IOS", ""}, {"Android", "rewarded"}};
        entry["InterstitialID"] = {{"IOS", ""}, {"Android", "interstitial"}};
        entry["BannerID"] = {{"IOS", ""}, {"Android", "banner"}};
    }
    return Json{{"DefaultName", ""}, {"AdsList", Json::array({entry})}}.dump();
}

class AdsFacadeTest : public ::testing::Test {
protected:
    // The test name in the path keeps the tests' stored preferences apart, so counts saved by one
    // cannot reach another.
    AdsFacadeTest()
        : folder_(std::filesystem::temp_directory_path() /
                  ("dc-ads-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          world_(Options(folder_)), scope_(world_), driver_(world_) {
        adnet::FillSettings quick;
        quick.latency = std::chrono::milliseconds(0);
        // A video counts as watched after two seconds, which is why the tests advance 2.5 to get
        // past the end.
        quick.countdownSeconds = 2;
        world_.singleton<adnet::AdNetwork>().Configure(quick);
        world_.singleton<adnet::VideoNetwork>().Configure(quick);
    }
    ~AdsFacadeTest() override { std::filesystem::remove_all(folder_); }

    static WorldOptions Options(const std::filesystem::path& folder) {
        // Anything left by an earlier run is cleared before the world opens the folder.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        WorldOptions options;
        options.dataFolder = folder;
        options.logToConsole = false;
        return options;
    }

    // Does what the manager does with a server answer, without needing a server.
    void InstallRule(const std::string& remoteConfig) {
        auto rules = std::make_unique<CountCycleAdsRules>("", remoteConfig);
        rules->Initialize();
        UnionAdsHelper::Instance().SetAdsRules(std::move(rules));
    }

    // Frames, with the network threads given real time to answer, until `done` or a bound.
    template <class Pred>
    bool RunUntil(Pred done, int frames = 3000) {
        // The default 3000 frames sleep 200 microseconds each, so a condition that never holds
        // gives up after at least 0.6 seconds of real time.
        for (int frame = 0; frame < frames; ++frame) {
            if (done()) return true;
            world_.tick();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Checked once more because the last tick may have fulfilled the condition.
        return done();
    }

    std::vector<std::string> AnalyticsEvents() {
        std::vector<std::string> events;
        // The log holds one JSON object per line; the events come back in the order they were
        // written.
        std::ifstream in(Analytics::Instance().file());
        for (std::string line; std::getline(in, line);)
            events.push_back(Json::parse(line)["event"]);
        return events;
    }

    // The declaration order matters: the world is built from the folder, and the scope and driver
    // are built on the world and go before it.
    std::filesystem::path folder_;
    World world_;
    World::Scope scope_;
    Driver driver_;
};

// No rule is installed, so the helper answers inside the call and no frame is needed. Both events
// are logged only on Android, so the test also relies on that being the fixture world's platform.
TEST_F(AdsFacadeTest, AVideoBeforeInitAnswersFalseAtOnceAndReportsClickAndFail) {
    std::vector<bool> answers;
    AdsManager::ShowVideo([&](bool earned) { answers.push_back(earned); });
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(AnalyticsEvents(), (std::vector<std::string>{"video_click", "video_fail"}));
    // The events kept in memory must agree with those in the file.
    EXPECT_EQ(Analytics::Instance().events(), AnalyticsEvents());
}

TEST_F(AdsFacadeTest, ARewardedVideoAnswersExactlyOnceWhetherClosedEarlyOrWatched) {
    InstallRule(OneNetwork("GoogleAds", true));
    for (int round = 0; round < 20; ++round) {
        // Even rounds close the video early and odd rounds watch it, so each outcome also follows
        // the other and a leftover answer from the round before would show.
        const bool watch = round % 2 == 1;
        ASSERT_TRUE(RunUntil([] { return UnionAdsHelper::Instance().IsRewardedVideoAvailable(); })) << round;
        std::vector<bool> answers;
        AdsManager::ShowVideo([&](bool earned) { answers.push_back(earned); });
        // The overlay must be up as soon as `ShowVideo` returns, with no tick between.
        ASSERT_TRUE(driver_.IsActive("AdCanvas/AdOverlay/Close"));
        if (watch) driver_.Advance(2.5);
        ASSERT_TRUE(driver_.Click("AdCanvas/AdOverlay/Close"));
        ASSERT_TRUE(RunUntil([&] { return !answers.empty(); })) << round;
        // Both outcomes have been raised by now; give any second answer the chance to arrive.
        RunUntil([] { return false; }, 50);
        // Comparing the whole list catches a second answer as well as a wrong one.
        EXPECT_EQ(answers, std::vector<bool>{watch}) << round;
    }
}

TEST_F(AdsFacadeTest, ABannerHiddenAndShownAtOnceLoadsFirstAndShowsOnALaterRequest) {
    InstallRule(OneNetwork("GoogleAds", true));
    ASSERT_TRUE(RunUntil([] { return UnionAdsHelper::Instance().IsBannerAvailable(); }));
    AdsManager::ShowBanner();
    EXPECT_TRUE(driver_.IsActive("AdCanvas/AdBanner"));

    AdsManager::HideBanner();
    AdsManager::ShowBanner();
    // Hiding gives up the loaded banner, so the request straight after has nothing to show. It is
    // not remembered either: the banner appears only when asked for again once one has loaded.
    EXPECT_FALSE(driver_.IsActive("AdCanvas/AdBanner"));
    ASSERT_TRUE(RunUntil([] { return UnionAdsHelper::Instance().IsBannerAvailable(); }));
    AdsManager::ShowBanner();
    EXPECT_TRUE(driver_.IsActive("AdCanvas/AdBanner"));
}

// A network switch drops the handlers of loads still in flight; the native advert must not stay
// "loading" for the rest of the run because of it.
TEST_F(AdsFacadeTest, ANativeLoadInFlightAcrossANetworkSwitchLoadsAgainAfterwards) {
    adnet::FillSettings slow;
    // Long enough for the load to be still in flight when `Destroy` is called below.
    slow.latency = std::chrono::milliseconds(200);
    world_.singleton<adnet::AdNetwork>().Configure(slow);
    AdsConfigBuilder builder("G", AdsConfigBuilder::AdsType::GoogleAds);
    builder.SetAppID("app-1", "").SetNativeAdID("native", "");
    GoogleAds ads;
    // `Build` gives a value here because the name "G" is not empty, so it can be dereferenced
    // directly.
    ads.Initialize(*builder.Build());
    world_.tick(); // the native load starts
    EXPECT_FALSE(ads.IsNativeAdAvailable());
    ads.Destroy();
    world_.singleton<adnet::AdNetwork>().Configure(
        adnet::FillSettings{.latency = std::chrono::milliseconds(0)});
    // The same object is initialised again, so any loading state left from the first round would
    // block this load.
    ads.Initialize(*builder.Build());
    EXPECT_TRUE(RunUntil([&] { return ads.IsNativeAdAvailable(); }));
}

TEST(GoogleAdsBanner, WidthIsTheSafeAreaInPoints) {
    struct Case {
        Screen screen;
        int points;
    };
    // The expected value is the width divided by the scale factor with the fraction dropped: 1080
    // / 2.625 is 411.4 and gives 411, and so does 1440 / 3.5.
    const Case cases[] = {
        {{720, 1280, {0, 0, 720, 1280}, 1}, 720},         // the desktop
        {{1080, 2340, {0, 80, 1080, 2180}, 2.625f}, 411}, // a phone with a notch
        {{1440, 3120, {0, 0, 0, 0}, 3.5f}, 411},          // no safe area reported: the screen
        {{1179, 2556, {0, 59, 1179, 2463}, 3}, 393},      // cut to an integer
    };
    for (const Case& c : cases)
        EXPECT_EQ(GoogleAds::BannerWidth(c.screen), c.points)
            << c.screen.width << " at " << c.screen.scaleFactor;
}

// Only the rewarded unit is configured, yet all four units come back as test units: test mode
// fills in missing ones as well as replacing given ones. The app identifier stays the configured
// Android one.
TEST_F(AdsFacadeTest, TestModeTakesTheNetworksTestUnitsAndKeepsTheAppId) {
    auto config = AdsConfigBuilder("G", AdsConfigBuilder::AdsType::GoogleAds)
                      .SetAppID("app-7", "ios-app-7")
                      .SetRewardedVideoID("mine", "mine-ios")
                      .SetIsTest(true)
                      .Build();
    GoogleAds ads;
    ads.Initialize(*config);
    EXPECT_EQ(ads.GetAppID(), "app-7");
    EXPECT_EQ(ads.GetRewardedVideoID(), "ca-app-pub-3940256099942544/5224354917");
    EXPECT_EQ(ads.GetInterstitialID(), "ca-app-pub-3940256099942544/1033173712");
    EXPECT_EQ(ads.GetBannerID(), "ca-app-pub-3940256099942544/6300978111");
    EXPECT_EQ(ads.GetNativeAdID(), "ca-app-pub-3940256099942544/2247696110");
    EXPECT_TRUE(adnet::AdNetwork::IsTestUnit(ads.GetRewardedVideoID()));
}

TEST_F(AdsFacadeTest, TheVideoNetworkReportsFinishedOnlyForAVideoWatchedToTheEnd) {
    InstallRule(OneNetwork("VideoNetAds", true));
    // The early close comes first, so the second pass also shows that a new video loads after an
    // unfinished one.
    for (bool watch : {false, true}) {
        ASSERT_TRUE(RunUntil([] { return UnionAdsHelper::Instance().IsRewardedVideoAvailable(); }));
        std::vector<bool> answers;
        AdsManager::ShowVideo([&](bool earned) { answers.push_back(earned); });
        if (watch) driver_.Advance(2.5);
        ASSERT_TRUE(driver_.Click("AdCanvas/AdOverlay/Close"));
        ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }));
        EXPECT_EQ(answers, std::vector<bool>{watch});
    }
}

} // namespace
} // namespace dc

namespace dc {
namespace {

// The scene registered here creates nothing, so a manager found after the load can only be the one
// that was carried over.
TEST_F(AdsFacadeTest, ASecondAdsManagerDestroysItselfAndTheFirstSurvivesSceneLoads) {
    world_.scenes().Register("Empty", [](World&) {});
    auto& first = GameObject::Create("AdsManager").AddComponent<AdsManager>();
    // This tick lets `Start` run, which marks the object to outlive scene loads.
    world_.tick();
    GameObject::Create("AdsManager copy").AddComponent<AdsManager>();
    // Gives the copy's destruction time to take effect before the lookups.
    world_.tick();
    EXPECT_EQ(AdsManager::instance(), &first);
    EXPECT_EQ(GameObject::Find("AdsManager copy"), nullptr);
    world_.scenes().LoadScene("Empty");
    world_.tick();
    EXPECT_EQ(AdsManager::instance(), &first);
    EXPECT_NE(GameObject::Find("AdsManager"), nullptr);
}

} // namespace
} // namespace dc
