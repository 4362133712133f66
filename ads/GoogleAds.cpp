#include "ads/GoogleAds.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "sdk/MainThread.h"

namespace dc {

GoogleAds::GoogleAds() : network_(World::current()->singleton<adnet::AdNetwork>()) {}

GoogleAds::~GoogleAds() = default;

std::function<void()> GoogleAds::OnMain(std::function<void()> handler) {
    return [queue = MainThread::Instance().queue(), alive = std::weak_ptr(alive_),
            handler = std::move(handler)] {
        queue->Add([alive, handler] {
            if (alive.lock()) handler();
        });
    };
}

std::function<void(const std::string&)>
GoogleAds::OnMainWithMessage(std::function<void(const std::string&)> handler) {
    return [queue = MainThread::Instance().queue(), alive = std::weak_ptr(alive_),
            handler = std::move(handler)](const std::string& message) {
        queue->Add([alive, handler, message] {
            if (alive.lock()) handler(message);
        });
    };
}

IAds::AdsIDs GoogleAds::GetTestAdsIDs() {
    AdsConfigBuilder builder("TestGoogleAds", AdsConfigBuilder::AdsType::GoogleAds);
    builder.SetAppID(_Config ? _Config->AppID : ID{})
        .SetRewardedVideoID("ca-app-pub-3940256099942544/5224354917",
                            "ca-app-pub-3940256099942544/1712485313")
        .SetInterstitialID("ca-app-pub-3940256099942544/1033173712", "ca-app-pub-3940256099942544/4411468910")
        .SetBannerID("ca-app-pub-3940256099942544/6300978111", "ca-app-pub-3940256099942544/2934735716")
        .SetNativeAdID("ca-app-pub-3940256099942544/2247696110", "ca-app-pub-3940256099942544/3986624511");
    return *builder.Build();
}

void GoogleAds::Initialize() {
    if (!_Config) return;
    const std::string appId = GetAppID();
    if (appId.empty()) return;
    network_.Initialize(appId);
    PreloadRewardedVideo();
    PreloadInterstitial();
    PreloadBanner();
    PreloadNativeAd();
}

// Rewarded video ------------------------------------------------------------------------------

void GoogleAds::PreloadRewardedVideo() {
    if (!_Config || _RewardedVideoLoading || GetRewardedVideoID().empty()) return;
    Debug::Log("Google视频预加载!");
    _RewardedVideoLoading = true;
    adnet::RewardedAd::Handlers handlers;
    handlers.onLoaded = OnMain([this] {
        _RewardedVideoLoading = false;
        Debug::Log("Google视频预加载成功!");
    });
    handlers.onFailedToLoad = OnMainWithMessage([this](const std::string& message) {
        _RewardedVideoLoading = false;
        Debug::Log("Google视频预加载失败!" + message);
        if (_Config && OnRewardBasedVideoFailedToLoad) OnRewardBasedVideoFailedToLoad();
        PreloadRewardedVideo();
    });
    // Reward and close arrive through the same queue in the order the network raised them,
    // so a watched video reports true once and the later close finds no callback.
    handlers.onEarnedReward = OnMain([this] {
        Debug::Log("Google视频发放奖励!");
        if (auto callback = std::exchange(_RewardedVideoCallback, nullptr)) callback(true);
        PreloadRewardedVideo();
    });
    handlers.onClosed = OnMain([this] {
        Debug::Log("Google视频关闭!");
        if (auto callback = std::exchange(_RewardedVideoCallback, nullptr)) {
            callback(false);
            PreloadRewardedVideo();
        }
    });
    _RewardBasedVideo =
        std::make_unique<adnet::RewardedAd>(network_, GetRewardedVideoID(), std::move(handlers));
    _RewardBasedVideo->Load();
}

void GoogleAds::ShowRewardedVideo(std::function<void(bool)> callback) {
    if (!_Config) {
        callback(false);
        return;
    }
    if (_RewardBasedVideo && _RewardBasedVideo->IsLoaded()) {
        Debug::Log("Google视频显示!");
        _RewardedVideoCallback = std::move(callback);
        _RewardBasedVideo->Show();
        return;
    }
    callback(false);
    PreloadRewardedVideo();
}

bool GoogleAds::IsRewardedVideoAvailable() {
    if (!_Config) return false;
    if (_RewardBasedVideo && _RewardBasedVideo->IsLoaded()) return true;
    PreloadRewardedVideo();
    return false;
}

// Interstitial --------------------------------------------------------------------------------

void GoogleAds::PreloadInterstitial() {
    if (!_Config || _InterstitialLoading || GetInterstitialID().empty()) return;
    Debug::Log("Google插屏预加载!");
    _InterstitialLoading = true;
    if (!_Interstitial) {
        adnet::InterstitialAd::Handlers handlers;
        handlers.onLoaded = OnMain([this] {
            _InterstitialLoading = false;
            Debug::Log("Google插屏预加载成功!");
        });
        handlers.onFailedToLoad = OnMainWithMessage([this](const std::string& message) {
            _InterstitialLoading = false;
            Debug::Log("Google插屏预加载失败!" + message);
            PreloadInterstitial();
        });
        handlers.onClosed = OnMain([this] {
            Debug::Log("Google插屏显示成功!");
            PreloadInterstitial();
        });
        _Interstitial =
            std::make_unique<adnet::InterstitialAd>(network_, GetInterstitialID(), std::move(handlers));
    }
    _Interstitial->Load();
}

void GoogleAds::ShowInterstitial() {
    if (!_Config) return;
    if (_Interstitial && _Interstitial->IsLoaded()) {
        Debug::Log("Google插屏显示!");
        _Interstitial->Show();
        return;
    }
    PreloadInterstitial();
}

bool GoogleAds::IsInterstitialAvailable() {
    if (!_Config) return false;
    if (_Interstitial && _Interstitial->IsLoaded()) return true;
    PreloadInterstitial();
    return false;
}

// Banner --------------------------------------------------------------------------------------

void GoogleAds::PreloadBanner() {
    if (!_Config || _BannerLoading || _IsInterstitialAvailable || GetBannerID().empty()) return;
    _BannerLoading = true;
    Debug::Log("Google横幅请求!");
    if (!_BannerView) {
        // The desktop stands in for a phone whose whole 720-point canvas is safe, at scale 1.
        constexpr float kSafeAreaWidth = 720, kScaleFactor = 1;
        const int width = static_cast<int>(kSafeAreaWidth / kScaleFactor);
        Debug::Log("requesting width: " + std::to_string(width));
        adnet::BannerView::Handlers handlers;
        handlers.onLoaded = OnMain([this] {
            _BannerLoading = false;
            if (_BannerView) _BannerView->Hide();
            _IsInterstitialAvailable = true;
            Debug::Log("Google横幅预加载成功!");
        });
        handlers.onFailedToLoad = OnMainWithMessage([this](const std::string& message) {
            _IsInterstitialAvailable = false;
            _BannerLoading = false;
            Debug::Log("Google横幅预加载失败!" + message);
            PreloadBanner();
        });
        _BannerView =
            std::make_unique<adnet::BannerView>(network_, GetBannerID(), width, std::move(handlers));
    }
    _BannerView->Load();
}

void GoogleAds::ShowBanner() {
    if (!_Config) return;
    if (IsBannerAvailable()) {
        Debug::Log("Google横幅显示!");
        _BannerView->Show();
    }
}

bool GoogleAds::IsBannerAvailable() {
    if (!_Config) return false;
    if (_BannerView && _IsInterstitialAvailable) return true;
    PreloadBanner();
    return false;
}

void GoogleAds::HideBanner() {
    if (!_Config) return;
    Debug::Log("Google横幅隐藏!");
    _IsInterstitialAvailable = false;
    if (_BannerView) _BannerView->Hide();
}

// Native --------------------------------------------------------------------------------------

void GoogleAds::PreloadNativeAd() {
    if (!_Config || _NativeAdLoading || GetNativeAdID().empty()) return;
    _NativeAdLoading = true;
    adnet::NativeAdLoader::Handlers handlers;
    auto main = MainThread::Instance().queue();
    handlers.onLoaded = [this, main, alive = std::weak_ptr(alive_)](std::shared_ptr<adnet::NativeAd> ad) {
        main->Add([this, alive, ad] {
            if (!alive.lock()) return;
            _NativeAd = ad;
            _NativeAdLoading = false;
            Debug::Log("Google原生广告预加载成功!");
        });
    };
    handlers.onFailedToLoad = OnMainWithMessage([this](const std::string& message) {
        _NativeAdLoading = false;
        Debug::Log("Google原生广告预加载失败!" + message);
        PreloadNativeAd();
    });
    nativeLoader_ = std::make_unique<adnet::NativeAdLoader>(network_, GetNativeAdID(), std::move(handlers));
    nativeLoader_->Load();
}

std::shared_ptr<adnet::NativeAd> GoogleAds::GetNativeAd() {
    if (!_NativeAdLoading && _NativeAd) return std::exchange(_NativeAd, nullptr);
    PreloadNativeAd();
    return nullptr;
}

bool GoogleAds::IsNativeAdAvailable() {
    if (!_NativeAdLoading && _NativeAd) return true;
    PreloadNativeAd();
    return false;
}

// Destroy -------------------------------------------------------------------------------------

void GoogleAds::Destroy() {
    HideBanner();
    if (_BannerView) _BannerView->Destroy();
    if (_Interstitial) _Interstitial->Destroy();
    _NativeAd.reset();
    _BannerLoading = false;
    _RewardedVideoLoading = false;
    _InterstitialLoading = false;
    _Config.reset();
    _BannerView.reset();
    _Interstitial.reset();
    _RewardBasedVideo.reset();
    nativeLoader_.reset();
    // Handlers still queued for the old objects must not reach a provider that starts again.
    alive_ = std::make_shared<bool>(true);
}

} // namespace dc
