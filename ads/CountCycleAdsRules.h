#pragma once

#include "ads/IAdsRules.h"

#include <map>
#include <string>
#include <vector>

namespace dc {

// Cycles through the configured networks by weight. Each network serves at most
// `MaxSuccessCount` rewarded videos per local calendar day and is left after `MaxFailCount`
// consecutive load failures. Counts are kept in the preference "CountCycleAdsRulesData".
// Main thread only: load failures raised on a network thread are handed over first.
class CountCycleAdsRules : public IAdsRules {
public:
    struct Limits {
        int Weight = 1;
        int MaxSuccessCount = 20;
        int MaxFailCount = 5;
    };
    struct RemoteAdsInfo : AdsConfig, Limits {};
    struct AdsInfo : RemoteAdsInfo {
        int Count = 0;
    };
    struct RemoteCountCycleAdsRulesData {
        std::string DefaultName;
        std::vector<RemoteAdsInfo> AdsList;
    };
    struct CountCycleAdsRulesData {
        std::string Time;
        std::vector<AdsInfo> AdsList;
    };

    static constexpr const char* kPrefKey = "CountCycleAdsRulesData";

    CountCycleAdsRules(std::string defaultName, std::string remoteConfig);

    using IAdsRules::Initialize;
    void Initialize() override;
    IAds* GetAds() override;
    void OnShowRewardedVideoSuccess() override { Success(); }
    void OnRewardBasedVideoFailedToLoad() override { Fail(); }

    int currentIndex_ = -1;
    int failCount_ = 0;
    std::string defaultName_;
    std::string remoteConfig_;

    CountCycleAdsRulesData ReadData();
    void SaveData(const CountCycleAdsRulesData& data) const;

private:
    void Reset();
    void CheckReset();
    void CheckSync();
    void SwitchAds();
    IAds* GetCurrentAds();
    void CheckSuccess();
    void CheckFail();
    void Success();
    void Fail();
    // The current entry of the stored list after reducing `currentIndex_`; null when none.
    AdsInfo* CurrentEntry(CountCycleAdsRulesData& data);
    void DestroyCurrentAds();

    // Weights and limits of the configurations that came from the server; local ones use
    // the defaults.
    std::map<std::string, Limits> configLimits_;
};

std::string ToJson(const CountCycleAdsRules::CountCycleAdsRulesData& data);
std::string ToJson(const CountCycleAdsRules::RemoteAdsInfo& info);

} // namespace dc
