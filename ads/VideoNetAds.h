#pragma once

#include "ads/IAds.h"
#include "platform/adnet/VideoNetwork.h"

#include <memory>

namespace dc {

// The video advert network. The configuration's app identifier is the network's game id and
// its unit identifiers are placement ids; test mode is a flag given at initialisation.
class VideoNetAds : public IAds {
public:
    VideoNetAds();
    ~VideoNetAds() override;

    using IAds::Initialize;
    AdsIDs GetTestAdsIDs() override;
    void Initialize() override;
    void Destroy() override;
    void ShowRewardedVideo(std::function<void(bool)> callback) override;
    bool IsRewardedVideoAvailable() override;
    void ShowInterstitial() override;
    bool IsInterstitialAvailable() override;
    void ShowBanner() override;
    void HideBanner() override;
    bool IsBannerAvailable() override;

private:
    class Listener;
    void OnFinished(const std::string& placementId, adnet::ShowResult result);

    adnet::VideoNetwork& network_;
    std::shared_ptr<Listener> listener_;
    std::shared_ptr<bool> alive_;
    std::function<void(bool)> rewardedVideoCallback_;
};

} // namespace dc
