#pragma once

#include "ads/IAds.h"
#include "platform/adnet/AdNetwork.h"

#include <functional>
#include <memory>

namespace dc {

struct Screen;

// The banner, interstitial, rewarded and native advert network. Keeps one advert of each kind
// preloaded; every show, failure or close starts the next load. The network raises its
// handlers on its own thread; they are all handed to the main thread before they touch the
// provider, so the provider's fields are only ever used there.
class GoogleAds : public IAds {
public:
    GoogleAds();
    ~GoogleAds() override;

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

    std::shared_ptr<adnet::NativeAd> GetNativeAd();
    bool IsNativeAdAvailable();

    // The width, in points, that banners are requested at.
    static int BannerWidth(const Screen& screen);

private:
    void PreloadRewardedVideo();
    void PreloadInterstitial();
    void PreloadBanner();
    void PreloadNativeAd();
    // Wraps a network-thread handler so that it runs on the main thread while this provider lives.
    std::function<void()> OnMain(std::function<void()> handler);
    std::function<void(const std::string&)>
    OnMainWithMessage(std::function<void(const std::string&)> handler);

    adnet::AdNetwork& network_;
    std::unique_ptr<adnet::BannerView> bannerView_;
    std::unique_ptr<adnet::InterstitialAd> interstitial_;
    std::unique_ptr<adnet::RewardedAd> rewardBasedVideo_;
    std::shared_ptr<adnet::NativeAd> nativeAd_;
    std::function<void(bool)> rewardedVideoCallback_;
    bool rewardedVideoLoading_ = false;
    bool interstitialLoading_ = false;
    // The banner-ready flag, despite its name: a banner has loaded and waits hidden.
    bool isInterstitialAvailable_ = false;
    bool bannerLoading_ = false;
    bool nativeAdLoading_ = false;
    std::unique_ptr<adnet::NativeAdLoader> nativeLoader_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace dc
