#pragma once

#include "ads/IAds.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dc {

// Decides which network serves the next advert. The show and availability operations are
// shared; a concrete rule chooses the network (`GetAds`) and counts outcomes (the hooks).
class IAdsRules {
public:
    virtual ~IAdsRules() = default;

    // Name → configuration, in insertion order.
    std::vector<std::pair<std::string, AdsConfig>> configList_;
    // Name → provider, created on first use.
    std::vector<std::pair<std::string, std::unique_ptr<IAds>>> adsList_;

    // Adds each configuration under its name; a repeated name is an error (logged, skipped).
    virtual void Initialize(const std::vector<AdsConfig>& configs);
    virtual void Initialize() = 0;
    virtual IAds* GetAds() = 0;
    virtual void OnShowBannerSuccess() {}
    virtual void OnShowBannerFail() {}
    virtual void OnShowInterstitialSuccess() {}
    virtual void OnShowInterstitialFail() {}
    virtual void OnShowRewardedVideoSuccess() {}
    virtual void OnShowRewardedVideoFail() {}
    virtual void OnRewardBasedVideoFailedToLoad() {}

    bool IsInitialize() const { return !configList_.empty(); }
    int GetConfigCount() const { return static_cast<int>(configList_.size()); }
    // The provider of a configured network, created and initialised on first use; none for
    // an unknown name or a type without a provider.
    IAds* GetAdsByName(const std::string& name);

    bool IsBannerAvailable();
    bool IsInterstitialAvailable();
    bool IsRewardedVideoAvailable();
    void ShowBanner();
    void HideBanner();
    void ShowInterstitial();
    void ShowRewardedVideo(std::function<void(bool)> callback);

protected:
    const AdsConfig* FindConfig(const std::string& name) const;
    AdsConfig* FindConfig(const std::string& name);

private:
    // Handed to network threads, so that a notice arriving after the rule is gone is dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    IAds* FindAds(const std::string& name) const;
};

} // namespace dc
