/*
 * Shows adverts through the video network and brings the outcome of a rewarded video back to the
 * main thread. Initialize registers a Listener, whose notices become tasks in the main thread's
 * queue; a finish task ends in OnFinished, which answers the callback stored by ShowRewardedVideo.
 * Showing and checking need config_, which Destroy clears.
 */
#include "ads/VideoNetAds.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "sdk/MainThread.h"

namespace dc {

// Runs on the network's thread; only the failure notice and the finish outcome matter, and the
// outcome is handed to the main thread before any callback runs.
class VideoNetAds::Listener : public adnet::VideoNetworkListener {
public:
    Listener(VideoNetAds& owner, std::shared_ptr<ActionQueue> main, std::weak_ptr<bool> alive)
        : owner_(owner), main_(std::move(main)), alive_(std::move(alive)) {}

    void OnUnityAdsReady(const std::string&) override {}
    void OnUnityAdsDidStart(const std::string&) override {}
    void OnUnityAdsDidError(const std::string& message) override {
        // The task tests its own copy of alive before it touches any member, because the listener
        // may be gone by the time the queue runs it.
        main_->Add([this, alive = alive_, message] {
            if (!alive.lock()) return;
            Debug::Log("VideoNetAds error: " + message);
            if (owner_.config_ && owner_.OnRewardBasedVideoFailedToLoad)
                owner_.OnRewardBasedVideoFailedToLoad();
        });
    }
    void OnUnityAdsDidFinish(const std::string& placementId, adnet::ShowResult result) override {
        main_->Add([this, alive = alive_, placementId, result] {
            if (alive.lock()) owner_.OnFinished(placementId, result);
        });
    }

private:
    VideoNetAds& owner_;
    std::shared_ptr<ActionQueue> main_;
    // Expires when the owner drops this listener, so that outcomes still queued are ignored.
    const std::weak_ptr<bool> alive_;
};

VideoNetAds::VideoNetAds() : network_(World::current()->singleton<adnet::VideoNetwork>()) {}

VideoNetAds::~VideoNetAds() {
    if (listener_) network_.RemoveListener(listener_);
}

IAds::AdsIDs VideoNetAds::GetTestAdsIDs() {
    return config_ ? static_cast<AdsIDs>(*config_) : AdsIDs{};
}

void VideoNetAds::Initialize() {
    if (!config_) return;
    const std::string gameId = GetAppID();
    if (gameId.empty()) return;
    Debug::Log("VideoNetAds 初始化 " + gameId);
    network_.Initialize(gameId, IsTest());
    // A repeated Initialize keeps the registered listener, so an outcome is not queued twice.
    if (!listener_) {
        // The owner holds the only lasting strong reference; the listener gets a weak one, so
        // resetting alive_ silences tasks still queued.
        alive_ = std::make_shared<bool>(true);
        listener_ = std::make_shared<Listener>(*this, MainThread::Instance().queue(), alive_);
        network_.AddListener(listener_);
    }
}

void VideoNetAds::OnFinished(const std::string& placementId, adnet::ShowResult result) {
    // Other placements finish through the same listener and must not use up the reward callback.
    if (placementId != GetRewardedVideoID()) return;
    // The member is emptied before the call, so the callback may start another video and store a
    // new one, and a second finish finds nothing to call. Any result but Finished answers false.
    if (auto callback = std::exchange(rewardedVideoCallback_, nullptr))
        callback(result == adnet::ShowResult::Finished);
}

void VideoNetAds::ShowRewardedVideo(std::function<void(bool)> callback) {
    if (config_ && network_.IsReady(GetRewardedVideoID())) {
        rewardedVideoCallback_ = std::move(callback);
        network_.Show(GetRewardedVideoID());
        return;
    }
    callback(false);
}

bool VideoNetAds::IsRewardedVideoAvailable() {
    return config_ && network_.IsReady(GetRewardedVideoID());
}

void VideoNetAds::ShowInterstitial() {
    if (config_ && network_.IsReady(GetInterstitialID())) network_.Show(GetInterstitialID());
}

bool VideoNetAds::IsInterstitialAvailable() {
    return config_ && network_.IsReady(GetInterstitialID());
}

void VideoNetAds::ShowBanner() {
    if (config_ && network_.IsReady(GetBannerID())) network_.ShowBanner(GetBannerID());
}

void VideoNetAds::HideBanner() {
    if (config_) network_.HideBanner();
}

bool VideoNetAds::IsBannerAvailable() {
    return config_ && network_.IsReady(GetBannerID());
}

void VideoNetAds::Destroy() {
    // Must come before config_ is reset, since HideBanner does nothing without it.
    HideBanner();
    if (listener_) {
        network_.RemoveListener(listener_);
        listener_.reset();
        alive_.reset();
    }
    config_.reset();
}

} // namespace dc
