/*
 * Runs `AdsManager::Init` against a test maker server and checks the rule that results, once for a
 * good configuration and once for a refused request. Each test sets the server's adverts first,
 * then the client's login or key, and only then starts the fetch.
 */
#include "ads/AdsManager.h"
#include "ads/CountCycleAdsRules.h"
#include "ads/UnionAdsHelper.h"
#include "sdk/QiriFixture.h"
#include "server/maker/MakerConfig.h"
#include "server/maker/MakerService.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

class AdsManagerInitTest : public QiriSDK::QiriFixture {
protected:
    // The setting is written to the store first, because the service picks it up only at the
    // reload.
    void ServeAds(nlohmann::json ads) {
        maker::MakerConfig config;
        config.ads = std::move(ads);
        makerServer->store().SetSetting(maker::kConfigSetting, maker::WriteMakerConfig(config));
        makerServer->service().ReloadConfig();
    }

    IAdsRules* InitAndWait() {
        AdsManager::Init();
        // The rule arrives from a network answer, so the device is ticked until the helper has
        // one.
        EXPECT_TRUE(device->TickUntil([] { return UnionAdsHelper::Instance().rules() != nullptr; }));
        return UnionAdsHelper::Instance().rules();
    }
};

TEST_F(AdsManagerInitTest, TheServersConfigurationInstallsTheCycle) {
    ServeAds({{"DefaultName", ""},
              {"AdsList",
               {{{"Name", "A"}, {"Type", "GoogleAds"}, {"Weight", 1}, {"AppID", {{"Android", "a"}}}},
                {{"Name", "B"}, {"Type", "VideoNetAds"}, {"Weight", 1}, {"AppID", {{"Android", "b"}}}}}}});
    LoginNow();
    IAdsRules* rules = InitAndWait();
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->GetConfigCount(), 2);
    // The cast holds because `FetchConfiguration` installs a `CountCycleAdsRules`.
    auto& cycle = static_cast<CountCycleAdsRules&>(*rules);
    auto data = cycle.ReadData();
    ASSERT_EQ(data.AdsList.size(), 2u);
    // Both weights are 1, and among equals the later entry goes first, so A, B is stored as B, A.
    EXPECT_EQ(data.AdsList[0].Name, "B");
    EXPECT_EQ(data.AdsList[1].Name, "A");
}

TEST_F(AdsManagerInitTest, AnErrorAnswerLeavesAdvertsOffForTheRun) {
    ServeAds({{"DefaultName", ""}, {"AdsList", {{{"Name", "A"}, {"Type", "GoogleAds"}}}}});
    // A wrong secret makes the server refuse the signature: an answer with an error code.
    qiri->Init("test-key", "not-the-secret");
    // The wait still ends, since an error answer installs a rule too, only one without networks.
    IAdsRules* rules = InitAndWait();
    ASSERT_NE(rules, nullptr);
    EXPECT_FALSE(rules->IsInitialize());
    EXPECT_FALSE(UnionAdsHelper::Instance().IsRewardedVideoAvailable());
    bool answered = false, earned = true;
    AdsManager::ShowVideo([&](bool result) { answered = true, earned = result; });
    // No tick lies between the call and this check, so the answer must come inside `ShowVideo`.
    EXPECT_TRUE(answered);
    EXPECT_FALSE(earned);
}

} // namespace
} // namespace dc
