/*
 * Keeps adverts of four kinds loading and showing for one network. Each preload is guarded by a
 * loading flag that its handlers clear once they reach the main thread, so at most one load per
 * kind is under way. Availability checks are more than queries: when nothing is ready they start a
 * load, so asking again later can succeed. `Destroy` drops the configuration, which makes every
 * preload return early until a new one is given.
 */
#include "ads/GoogleAds.h"

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "sdk/MainThread.h"

namespace dc {

GoogleAds::GoogleAds() : network_(World::current()->singleton<adnet::AdNetwork>()) {}

GoogleAds::~GoogleAds() = default;

std::function<void()> GoogleAds::OnMain(std::function<void()> handler) {
    // The queue and the weak pointer are copied now, so the network thread never reads `alive_`
    // itself. The test for life sits inside the queued task because the provider can be destroyed
    // or reset while the task waits.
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
        // The message is copied into the task, since the reference may no longer be valid when the
        // main thread gets to it.
        queue->Add([alive, handler, message] {
            if (alive.lock()) handler(message);
        });
    };
}

IAds::AdsIDs GoogleAds::GetTestAdsIDs() {
    AdsConfigBuilder builder("TestGoogleAds", AdsConfigBuilder::AdsType::GoogleAds);
    // Test mode replaces the advert identifiers but keeps the configured application. `config_` is
    // read directly because `GetAppID` would come back here through `GetAdsIDs` in test mode and
    // never end.
    builder.SetAppID(config_ ? config_->AppID : ID{})
        .SetRewardedVideoID("ca-app-pub-3940256099942544/5224354917",
                            "ca-app-pub-3940256099942544/1712485313")
        .SetInterstitialID("ca-app-pub-3940256099942544/1033173712", "ca-app-pub-3940256099942544/4411468910")
        .SetBannerID("ca-app-pub-3940256099942544/6300978111", "ca-app-pub-3940256099942544/2934735716")
        .SetNativeAdID("ca-app-pub-3940256099942544/2247696110", "ca-app-pub-3940256099942544/3986624511");
    return *builder.Build();
}

void GoogleAds::Initialize() {
    if (!config_) return;
    const std::string appId = GetAppID();
    if (appId.empty()) return;
    network_.Initialize(appId);
    // A kind without an identifier returns from its preload at once, so a configuration that names
    // only a rewarded video loads nothing else.
    PreloadRewardedVideo();
    PreloadInterstitial();
    PreloadBanner();
    PreloadNativeAd();
}

// Rewarded video ------------------------------------------------------------------------------

void GoogleAds::PreloadRewardedVideo() {
    // The identifier is also empty on platforms other than Android and iOS, so nothing is
    // requested there.
    if (!config_ || rewardedVideoLoading_ || GetRewardedVideoID().empty()) return;
    Debug::Log("Google视频预加载!");
    rewardedVideoLoading_ = true;
    adnet::RewardedAd::Handlers handlers;
    handlers.onLoaded = OnMain([this] {
        rewardedVideoLoading_ = false;
        Debug::Log("Google视频预加载成功!");
    });
    handlers.onFailedToLoad = OnMainWithMessage([this](const std::string& message) {
        // Must be cleared before the retry at the end of this handler, which would otherwise
        // return at the loading check.
        rewardedVideoLoading_ = false;
        Debug::Log("Google视频预加载失败!" + message);
        if (config_ && OnRewardBasedVideoFailedToLoad) OnRewardBasedVideoFailedToLoad();
        PreloadRewardedVideo();
    });
    // Reward and close arrive through the same queue in the order the network raised them,
    // so a watched video reports true once and the later close finds no callback.
    handlers.onEarnedReward = OnMain([this] {
        Debug::Log("Google视频发放奖励!");
        // The member is emptied before the call, so a callback that stores a new one by showing
        // another video does not have it wiped afterwards.
        if (auto callback = std::exchange(rewardedVideoCallback_, nullptr)) callback(true);
        PreloadRewardedVideo();
    });
    handlers.onClosed = OnMain([this] {
        Debug::Log("Google视频关闭!");
        // A callback still present means that no reward came, so the answer is false. The next
        // load starts only in this branch because the reward handler has already started one
        // otherwise.
        if (auto callback = std::exchange(rewardedVideoCallback_, nullptr)) {
            callback(false);
            PreloadRewardedVideo();
        }
    });
    // A rewarded advert gets a new object for each load, and the previous one is released here.
    // The interstitial and the banner keep theirs.
    rewardBasedVideo_ =
        std::make_unique<adnet::RewardedAd>(network_, GetRewardedVideoID(), std::move(handlers));
    rewardBasedVideo_->Load();
}

void GoogleAds::ShowRewardedVideo(std::function<void(bool)> callback) {
    if (!config_) {
        callback(false);
        return;
    }
    if (rewardBasedVideo_ && rewardBasedVideo_->IsLoaded()) {
        Debug::Log("Google视频显示!");
        // Stored before the show, so that the reward and close handlers find it.
        rewardedVideoCallback_ = std::move(callback);
        rewardBasedVideo_->Show();
        return;
    }
    // Nothing is ready, so the caller gets its answer at once and the load serves a later request.
    callback(false);
    PreloadRewardedVideo();
}

bool GoogleAds::IsRewardedVideoAvailable() {
    if (!config_) return false;
    if (rewardBasedVideo_ && rewardBasedVideo_->IsLoaded()) return true;
    PreloadRewardedVideo();
    return false;
}

// Interstitial --------------------------------------------------------------------------------

void GoogleAds::PreloadInterstitial() {
    if (!config_ || interstitialLoading_ || GetInterstitialID().empty()) return;
    Debug::Log("Google插屏预加载!");
    interstitialLoading_ = true;
    // Created once with its handlers and then reused, so later loads only call `Load`. The
    // identifier therefore stays fixed until `Destroy` drops the object.
    if (!interstitial_) {
        adnet::InterstitialAd::Handlers handlers;
        handlers.onLoaded = OnMain([this] {
            interstitialLoading_ = false;
            Debug::Log("Google插屏预加载成功!");
        });
        handlers.onFailedToLoad = OnMainWithMessage([this](const std::string& message) {
            interstitialLoading_ = false;
            Debug::Log("Google插屏预加载失败!" + message);
            PreloadInterstitial();
        });
        handlers.onClosed = OnMain([this] {
            Debug::Log("Google插屏显示成功!");
            PreloadInterstitial();
        });
        interstitial_ =
            std::make_unique<adnet::InterstitialAd>(network_, GetInterstitialID(), std::move(handlers));
    }
    interstitial_->Load();
}

void GoogleAds::ShowInterstitial() {
    if (!config_) return;
    if (interstitial_ && interstitial_->IsLoaded()) {
        Debug::Log("Google插屏显示!");
        interstitial_->Show();
        return;
    }
    PreloadInterstitial();
}

bool GoogleAds::IsInterstitialAvailable() {
    if (!config_) return false;
    if (interstitial_ && interstitial_->IsLoaded()) return true;
    PreloadInterstitial();
    return false;
}

// Banner --------------------------------------------------------------------------------------

// Points across the safe area (the whole screen when the device reports none).
int GoogleAds::BannerWidth(const Screen& screen) {
    // Pixels become points by dividing by the scale, and the fraction is cut off: 1080 pixels at
    // scale 3 give 360, and 1000 give 333. A scale of zero or less counts as 1, which also avoids
    // dividing by zero.
    float pixels = screen.safeArea.width > 0 ? screen.safeArea.width : static_cast<float>(screen.width);
    float scale = screen.scaleFactor > 0 ? screen.scaleFactor : 1;
    return static_cast<int>(pixels / scale);
}

void GoogleAds::PreloadBanner() {
    // A banner that is loaded and waiting also blocks a new request, until `HideBanner` clears the
    // flag.
    if (!config_ || bannerLoading_ || isInterstitialAvailable_ || GetBannerID().empty()) return;
    bannerLoading_ = true;
    Debug::Log("Google横幅请求!");
    if (!bannerView_) {
        // Measured only when the view is created; a later change of screen size has no effect
        // until `Destroy` drops the view.
        const int width = BannerWidth(World::current()->singleton<Screen>());
        Debug::Log("requesting width: " + std::to_string(width));
        adnet::BannerView::Handlers handlers;
        handlers.onLoaded = OnMain([this] {
            bannerLoading_ = false;
            // A loaded banner stays out of sight until `ShowBanner` asks for it.
            if (bannerView_) bannerView_->Hide();
            isInterstitialAvailable_ = true;
            Debug::Log("Google横幅预加载成功!");
        });
        handlers.onFailedToLoad = OnMainWithMessage([this](const std::string& message) {
            isInterstitialAvailable_ = false;
            bannerLoading_ = false;
            Debug::Log("Google横幅预加载失败!" + message);
            PreloadBanner();
        });
        bannerView_ =
            std::make_unique<adnet::BannerView>(network_, GetBannerID(), width, std::move(handlers));
    }
    bannerView_->Load();
}

void GoogleAds::ShowBanner() {
    if (!config_) return;
    // A true answer guarantees that `bannerView_` exists. A false one has already started a load
    // where possible, so this call shows nothing and a later one may.
    if (IsBannerAvailable()) {
        Debug::Log("Google横幅显示!");
        bannerView_->Show();
    }
}

bool GoogleAds::IsBannerAvailable() {
    if (!config_) return false;
    if (bannerView_ && isInterstitialAvailable_) return true;
    PreloadBanner();
    return false;
}

void GoogleAds::HideBanner() {
    if (!config_) return;
    Debug::Log("Google横幅隐藏!");
    // Hiding uses up the loaded banner: the next availability check finds the flag cleared and
    // loads again into the same view.
    isInterstitialAvailable_ = false;
    if (bannerView_) bannerView_->Hide();
}

// Native --------------------------------------------------------------------------------------

void GoogleAds::PreloadNativeAd() {
    if (!config_ || nativeAdLoading_ || GetNativeAdID().empty()) return;
    nativeAdLoading_ = true;
    adnet::NativeAdLoader::Handlers handlers;
    auto main = MainThread::Instance().queue();
    // Written out because the wrappers above carry no advert. The shared pointer in the task keeps
    // the advert alive until the main thread stores it.
    handlers.onLoaded = [this, main, alive = std::weak_ptr(alive_)](std::shared_ptr<adnet::NativeAd> ad) {
        main->Add([this, alive, ad] {
            if (!alive.lock()) return;
            nativeAd_ = ad;
            nativeAdLoading_ = false;
            Debug::Log("Google原生广告预加载成功!");
        });
    };
    handlers.onFailedToLoad = OnMainWithMessage([this](const std::string& message) {
        nativeAdLoading_ = false;
        Debug::Log("Google原生广告预加载失败!" + message);
        PreloadNativeAd();
    });
    nativeLoader_ = std::make_unique<adnet::NativeAdLoader>(network_, GetNativeAdID(), std::move(handlers));
    nativeLoader_->Load();
}

std::shared_ptr<adnet::NativeAd> GoogleAds::GetNativeAd() {
    // Ownership passes to the caller and the slot is emptied, so each advert is handed out once.
    // The following request finds nothing and starts a load.
    if (!nativeAdLoading_ && nativeAd_) return std::exchange(nativeAd_, nullptr);
    PreloadNativeAd();
    return nullptr;
}

bool GoogleAds::IsNativeAdAvailable() {
    if (!nativeAdLoading_ && nativeAd_) return true;
    PreloadNativeAd();
    return false;
}

// Destroy -------------------------------------------------------------------------------------

void GoogleAds::Destroy() {
    // Has to come before the configuration is dropped, because `HideBanner` does nothing without
    // one.
    HideBanner();
    if (bannerView_) bannerView_->Destroy();
    if (interstitial_) interstitial_->Destroy();
    nativeAd_.reset();
    // The loading flags are cleared by hand because handlers of unfinished loads are discarded
    // below. A flag left set would block that kind's preload after a restart.
    nativeAdLoading_ = false;
    bannerLoading_ = false;
    rewardedVideoLoading_ = false;
    interstitialLoading_ = false;
    // From here `IsInitialize` is false, so the provider accepts a configuration again.
    config_.reset();
    bannerView_.reset();
    interstitial_.reset();
    rewardBasedVideo_.reset();
    nativeLoader_.reset();
    // Handlers still queued for the old objects must not reach a provider that starts again.
    alive_ = std::make_shared<bool>(true);
}

} // namespace dc
