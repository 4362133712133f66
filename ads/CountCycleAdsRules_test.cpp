/*
 * Exercises the network rotation from the outside: a list of entries becomes server configuration
 * text, the rules start from it inside a private world, and the tests raise outcomes and read back
 * the stored record. Counts live in the world's preferences, so `StoreCounts` has to run before
 * `Start` to look like an earlier run, and a repeated scenario clears the preferences first. A
 * reached limit shows its effect only after `GetAds`, so the tests call it before they expect
 * another network.
 */
#include "ads/CountCycleAdsRules.h"
#include "engine/core/Ticks.h"
#include "engine/core/World.h"
#include "platform/adnet/AdNetwork.h"
#include "sdk/MainThread.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace dc {
namespace {

using Json = nlohmann::json;

struct Entry {
    std::string name;
    int weight = 1;
    int maxSuccess = 20;
    std::string type = "GoogleAds";
};

std::string RemoteConfig(const std::vector<Entry>& entries, const std::string& defaultName = "") {
    Json list = Json::array();
    for (const auto& e : entries) {
        // `MaxFailCount` is left out of the entry, so the failure tests run on the default of 5.
        list.push_back({{"AppID", {{"IOS", ""}, {"Android", "app-" + e.name}}},
                        {"RewardedVideoID", {{"IOS", ""}, {"Android", "rewarded-" + e.name}}},
                        {"Name", e.name},
                        {"Type", e.type},
                        {"Weight", e.weight},
                        {"MaxSuccessCount", e.maxSuccess}});
    }
    return Json{{"DefaultName", defaultName}, {"AdsList", list}}.dump();
}

class CountCycleAdsRulesTest : public ::testing::Test {
protected:
    CountCycleAdsRulesTest() : world_(QuietWorld()), scope_(world_) {}

    // Static because it runs while `world_` is still being constructed. Only console output is
    // turned off; the tests still search the world's log.
    static WorldOptions QuietWorld() {
        WorldOptions options;
        options.logToConsole = false;
        return options;
    }

    // A second call replaces the rules, so a reference returned earlier must not be used after it.
    // The preferences are left alone, which lets counts stored beforehand take effect.
    CountCycleAdsRules& Start(const std::vector<Entry>& entries, const std::string& defaultName = "") {
        rules_ = std::make_unique<CountCycleAdsRules>("", RemoteConfig(entries, defaultName));
        rules_->Initialize();
        return *rules_;
    }

    std::vector<std::string> CycleOrder() {
        std::vector<std::string> names;
        for (const auto& info : rules_->ReadData().AdsList)
            names.push_back(info.Name);
        return names;
    }

    std::string Current() {
        auto data = rules_->ReadData();
        if (rules_->currentIndex_ < 0 || data.AdsList.empty()) return "";
        // The index may run past the list and is reduced by its size: index 3 with two entries
        // means entry 1. The check for a negative index comes first because -1 would turn into a
        // huge unsigned number here.
        return data.AdsList[rules_->currentIndex_ % data.AdsList.size()].Name;
    }

    int CountOf(const std::string& name) {
        for (const auto& info : rules_->ReadData().AdsList) {
            if (info.Name == name) return info.Count;
        }
        // Tells a missing entry apart from one that has a count of 0.
        return -1;
    }

    // Stores today's counts as if an earlier run had shown these many videos.
    void StoreCounts(const std::vector<Entry>& entries, const std::vector<int>& counts) {
        CountCycleAdsRules::CountCycleAdsRulesData data;
        // The stamp must be today's local midnight, since counts under an older one are cleared.
        // `counts` needs at least one number per entry; it is indexed without a check.
        data.Time = std::to_string(LocalMidnightTicks());
        for (size_t i = 0; i < entries.size(); ++i) {
            CountCycleAdsRules::AdsInfo info;
            info.Name = entries[i].name;
            info.Weight = entries[i].weight;
            info.MaxSuccessCount = entries[i].maxSuccess;
            info.Count = counts[i];
            data.AdsList.push_back(info);
        }
        world_.prefs().SetString(CountCycleAdsRules::kPrefKey, ToJson(data));
    }

    // Members are destroyed in reverse order, so the rules go first, while the world and its scope
    // still exist.
    World world_;
    World::Scope scope_;
    std::unique_ptr<CountCycleAdsRules> rules_;
};

TEST_F(CountCycleAdsRulesTest, OrdersByWeightWithTheLaterEntryFirstOnEqualWeights) {
    struct Case {
        std::vector<Entry> entries;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        {{{"A", 2}, {"B", 1}}, {"A", "B"}},
        {{{"A", 1}, {"B", 1}}, {"B", "A"}},
        {{{"A", 1}, {"B", 3}, {"C", 3}}, {"C", "B", "A"}},
    };
    for (const auto& c : cases) {
        // Without this, the order and counts saved by the previous case would carry over into the
        // next.
        world_.prefs().DeleteAll();
        Start(c.entries);
        EXPECT_EQ(CycleOrder(), c.order);
        EXPECT_EQ(Current(), c.order.front());
    }
}

TEST_F(CountCycleAdsRulesTest, SwitchesAfterTheSuccessLimitAtTheNextRequest) {
    auto& rules = Start({{"A", 2}, {"B", 1}});
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(Current(), "A");
        rules.OnShowRewardedVideoSuccess();
    }
    EXPECT_EQ(CountOf("A"), 20);
    // The twentieth success fills A's limit but leaves A current; the switch waits for the next
    // request.
    EXPECT_EQ(Current(), "A");
    rules.GetAds();
    EXPECT_EQ(Current(), "B");
}

TEST_F(CountCycleAdsRulesTest, BothNetworksAtTheirLimitKeepTheCurrentOneUnlessADefaultIsNamed) {
    const std::vector<Entry> entries = {{"A", 2, 1}, {"B", 1, 1}};
    // B starts at its limit of 1 and A at 0, so the single success below puts both at their limit.
    StoreCounts(entries, {0, 1});
    auto& plain = Start(entries);
    plain.OnShowRewardedVideoSuccess();
    EXPECT_NE(plain.GetAds(), nullptr);
    EXPECT_EQ(Current(), "A");

    // The first half left A at 1 of 1, so the record is wiped and rebuilt to give the second half
    // the same start.
    world_.prefs().DeleteAll();
    StoreCounts(entries, {0, 1});
    auto& withDefault = Start(entries, "B");
    withDefault.OnShowRewardedVideoSuccess();
    EXPECT_NE(withDefault.GetAds(), nullptr);
    EXPECT_EQ(Current(), "B");
}

TEST_F(CountCycleAdsRulesTest, FiveConsecutiveFailuresSwitchAndASuccessStartsTheCountAgain) {
    auto& rules = Start({{"A", 2}, {"B", 1}});
    // Four failures stay one below the limit, the success clears them, and four more again reach
    // only 4. The ninth failure overall is thus the fifth in a row and moves on to B.
    for (int i = 0; i < 4; ++i)
        rules.OnRewardBasedVideoFailedToLoad();
    rules.OnShowRewardedVideoSuccess();
    for (int i = 0; i < 4; ++i)
        rules.OnRewardBasedVideoFailedToLoad();
    rules.GetAds();
    EXPECT_EQ(Current(), "A");
    rules.OnRewardBasedVideoFailedToLoad();
    rules.GetAds();
    EXPECT_EQ(Current(), "B");
    EXPECT_EQ(rules.failCount_, 0);
}

TEST_F(CountCycleAdsRulesTest, AWeightOfZeroIsNeverChosenButStaysInTheList) {
    Start({{"A", 0}, {"B", 1}});
    EXPECT_EQ(Current(), "B");
    EXPECT_EQ(CycleOrder(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(CountCycleAdsRulesTest, CountsStartAgainAfterLocalMidnight) {
    auto& rules = Start({{"A", 2}, {"B", 1}});
    for (int i = 0; i < 3; ++i)
        rules.OnShowRewardedVideoSuccess();
    ASSERT_EQ(CountOf("A"), 3);
    const std::string before = rules.ReadData().Time;
    // One day in nanoseconds, 86,400,000,000,000. The first factor is 64 bits wide because the
    // product does not fit in 32.
    world_.ShiftWallClock(std::int64_t{24} * 3600 * 1'000'000'000);
    rules.GetAds();
    EXPECT_EQ(CountOf("A"), 0);
    EXPECT_NE(rules.ReadData().Time, before);
    EXPECT_EQ(rules.ReadData().Time, std::to_string(LocalMidnightTicks()));
    EXPECT_TRUE(world_.log().Contains("CountCycleAdsRules 次数过期"));
}

TEST_F(CountCycleAdsRulesTest, AnEntryWithoutAProviderIsDroppedAtItsFirstUse) {
    // Weight 5 puts F in front, so it is tried first at index 0, the index named in the expected
    // log line. `GetAdsByName` has no provider for its type.
    Start({{"F", 5, 20, "FacebookAds"}, {"A", 1}});
    EXPECT_EQ(CycleOrder(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(Current(), "A");
    EXPECT_TRUE(world_.log().Contains("CountCycleAdsRules 无效的索引0不存在F"));
}

TEST_F(CountCycleAdsRulesTest, UnreadableServerConfigurationLeavesNoNetwork) {
    rules_ = std::make_unique<CountCycleAdsRules>("", "{not json");
    rules_->Initialize();
    EXPECT_FALSE(rules_->IsInitialize());
    EXPECT_EQ(rules_->GetAds(), nullptr);
    // `result` starts as true so that a false afterwards can only have come from the callback,
    // which runs before the call returns.
    bool answered = false, result = true;
    rules_->ShowRewardedVideo([&](bool earned) { answered = true, result = earned; });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(result);
    EXPECT_TRUE(world_.log().Contains("CountCycleAdsRules 远程解析错误"));
}

TEST_F(CountCycleAdsRulesTest, LoadFailuresRaisedOnTheNetworkThreadAreCountedOnTheMainThread) {
    adnet::FillSettings neverFills;
    neverFills.fillRate = 0;
    neverFills.latency = std::chrono::milliseconds(1);
    // Set before the rules start, so that the very first load already fails.
    world_.singleton<adnet::AdNetwork>().Configure(neverFills);
    auto& rules = Start({{"A", 2}, {"B", 1}});
    // Each failed load retries at once, so failures keep arriving until the rule leaves A.
    for (int frame = 0; frame < 2000 && Current() == "A"; ++frame) {
        world_.tick();
        rules.GetAds();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Current(), "B");
}

} // namespace
} // namespace dc
