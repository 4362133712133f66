#pragma once

#include "ads/AdsConfigBuilder.h"

#include <functional>
#include <optional>
#include <string>

namespace dc {

// One advert network behind the mediation. Concrete networks override the operations; the
// identifier helpers below are shared.
class IAds {
public:
    using AdsIDs = AdsConfigBuilder::AdsIDs;
    using ID = AdsConfigBuilder::ID;

    virtual ~IAds() = default;

    // Raised when a rewarded video fails to load, on whatever thread the network uses.
    std::function<void()> OnRewardBasedVideoFailedToLoad;
    std::optional<AdsConfig> config_;

    virtual AdsIDs GetTestAdsIDs() = 0;
    // Starts the network's SDK; called on the main thread after `Initialize(config)`.
    virtual void Initialize() = 0;
    virtual void Destroy() = 0;
    virtual void ShowRewardedVideo(std::function<void(bool)> callback) = 0;
    virtual bool IsRewardedVideoAvailable() = 0;
    virtual void ShowInterstitial() = 0;
    virtual bool IsInterstitialAvailable() = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    virtual bool IsBannerAvailable() = 0;

    bool IsInitialize() const { return config_.has_value(); }
    // Keeps the configuration and starts the network at the next main-thread drain; a
    // provider that already has a configuration ignores the call.
    void Initialize(const AdsConfig& config);
    bool IsTest() const { return !config_ || config_->IsTest; }
    AdsIDs GetAdsIDs();
    std::string GetCurrentID(const ID& id) const;
    std::string GetAppID() { return GetCurrentID(GetAdsIDs().AppID); }
    std::string GetRewardedVideoID() { return GetCurrentID(GetAdsIDs().RewardedVideoID); }
    std::string GetBannerID() { return GetCurrentID(GetAdsIDs().BannerID); }
    std::string GetInterstitialID() { return GetCurrentID(GetAdsIDs().InterstitialID); }
    std::string GetNativeAdID() { return GetCurrentID(GetAdsIDs().NativeAdID); }
};

} // namespace dc
