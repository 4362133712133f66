/*
 * Simulates a video advert network that reports to listeners instead of per-advert handlers. Each
 * placement moves from Loading to Ready to Playing and back to Loading, beginning with the first
 * IsReady call that asks about it. Load results, starts and finishes are posted to the network
 * thread and passed to a snapshot of the listeners with `mutex_` released. Closing the overlay
 * reports the result and then loads the placement again.
 */
#include "platform/adnet/VideoNetwork.h"

#include "platform/adnet/AdPresenter.h"

#include <algorithm>

namespace dc::adnet {

VideoNetwork::VideoNetwork() : presenter_(std::make_unique<AdPresenter>()) {}

VideoNetwork::~VideoNetwork() = default;

void VideoNetwork::Initialize(const std::string& gameId, bool testMode) {
    std::lock_guard lock(mutex_);
    gameId_ = gameId;
    testMode_ = testMode;
}

bool VideoNetwork::IsInitialized() const {
    std::lock_guard lock(mutex_);
    return !gameId_.empty();
}

bool VideoNetwork::testMode() const {
    std::lock_guard lock(mutex_);
    return testMode_;
}

void VideoNetwork::Configure(const FillSettings& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
    // Restarts the sequence of fill draws. Loads already queued keep their outcome, because
    // StartLoad draws when it is called.
    fillRandom_.seed(settings.seed);
    presenter_->countdownSeconds = settings.countdownSeconds;
}

void VideoNetwork::AddListener(std::shared_ptr<VideoNetworkListener> listener) {
    std::lock_guard lock(mutex_);
    listeners_.push_back(std::move(listener));
}

void VideoNetwork::RemoveListener(const std::shared_ptr<VideoNetworkListener>& listener) {
    std::lock_guard lock(mutex_);
    std::erase(listeners_, listener);
}

// Returns a copy so that listeners are called without the lock: a callback may add or remove
// listeners or call IsReady without deadlock. A listener removed meanwhile can still receive the
// notice in progress, and the copy keeps it alive for that.
std::vector<std::shared_ptr<VideoNetworkListener>> VideoNetwork::Listeners() const {
    std::lock_guard lock(mutex_);
    return listeners_;
}

void VideoNetwork::StartLoad(const std::string& placementId) {
    // Called with the lock held.
    placements_[placementId] = Placement::Loading;
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    // Test mode short-circuits the draw, so its loads do not advance the random sequence.
    // Otherwise, at a rate of 0.25, a draw of 0.2 fills and one of 0.25 misses.
    const bool fills = testMode_ || draw(fillRandom_) < settings_.fillRate;
    const std::string message = settings_.noFillMessage;
    // Posting with `mutex_` held cannot deadlock against the network thread, which releases its
    // queue's mutex before running work. The callback runs after this call, so it takes `mutex_`
    // itself.
    thread_.Post(settings_.latency, [this, placementId, fills, message] {
        if (fills) {
            {
                std::lock_guard lock(mutex_);
                placements_[placementId] = Placement::Ready;
            }
            for (auto& listener : Listeners())
                listener->OnUnityAdsReady(placementId);
            return;
        }
        for (auto& listener : Listeners())
            listener->OnUnityAdsDidError(placementId + ": " + message);
        std::lock_guard lock(mutex_);
        // A miss leaves the placement Loading and tries again with a new draw, so errors repeat
        // once per latency until a load fills or the thread stops.
        StartLoad(placementId);
    });
}

bool VideoNetwork::IsReady(const std::string& placementId) {
    std::lock_guard lock(mutex_);
    // Checked before the lookup, so asking too early records nothing and the first question after
    // Initialize still starts the load.
    if (gameId_.empty() || placementId.empty()) return false;
    auto it = placements_.find(placementId);
    if (it == placements_.end()) {
        // Asking is what starts loading: the first call returns false, and the caller has to ask
        // again or wait for OnUnityAdsReady.
        StartLoad(placementId);
        return false;
    }
    return it->second == Placement::Ready;
}

void VideoNetwork::Show(const std::string& placementId) {
    {
        std::lock_guard lock(mutex_);
        auto it = placements_.find(placementId);
        // Covers placements that are unknown, loading or already playing. Their state is left
        // alone and no load is started; the failure is reported from the network thread like other
        // results.
        if (it == placements_.end() || it->second != Placement::Ready) {
            thread_.Post(std::chrono::milliseconds(0), [this, placementId] {
                for (auto& listener : Listeners())
                    listener->OnUnityAdsDidFinish(placementId, ShowResult::Failed);
            });
            return;
        }
        // Set under the same lock as the check, so a second Show for this placement gets Failed
        // and not a second overlay.
        it->second = Placement::Playing;
    }
    thread_.Post(std::chrono::milliseconds(0), [this, placementId] {
        for (auto& listener : Listeners())
            listener->OnUnityAdsDidStart(placementId);
    });
    // Shared by the two overlay callbacks, which run on the same thread, so a plain bool is
    // enough. With a 5 second countdown, closing after 3 seconds reports Skipped and after 6
    // seconds Finished.
    auto earned = std::make_shared<bool>(false);
    presenter_->ShowFullScreen(
        "Video advert", true, [earned] { *earned = true; },
        [this, placementId, earned] {
            const ShowResult result = *earned ? ShowResult::Finished : ShowResult::Skipped;
            thread_.Post(std::chrono::milliseconds(0), [this, placementId, result] {
                for (auto& listener : Listeners())
                    listener->OnUnityAdsDidFinish(placementId, result);
                // Locked only after the listeners have returned. The placement stays Playing until
                // this reload, so a listener asking IsReady about it during the finish notice gets
                // false.
                std::lock_guard lock(mutex_);
                StartLoad(placementId);
            });
        });
}

void VideoNetwork::ShowBanner(const std::string& placementId) {
    // When the placement is not ready nothing appears, though the question may start its load, so
    // the caller has to try again later. The 0 selects the presenter's default width.
    if (IsReady(placementId)) presenter_->ShowBanner(0);
}

void VideoNetwork::HideBanner() {
    presenter_->HideBanner();
}

bool VideoNetwork::IsBannerShown() const {
    return presenter_->IsBannerShown();
}

} // namespace dc::adnet
