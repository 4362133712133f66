#pragma once

#include "platform/adnet/FillSettings.h"
#include "platform/adnet/NetworkThread.h"

#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace dc::adnet {

class AdPresenter;

enum class ShowResult { Failed, Skipped, Finished };

// What the video network tells the game; called on the network's own thread.
class VideoNetworkListener {
public:
    virtual ~VideoNetworkListener() = default;
    virtual void OnUnityAdsReady(const std::string& placementId) = 0;
    virtual void OnUnityAdsDidError(const std::string& message) = 0;
    virtual void OnUnityAdsDidStart(const std::string& placementId) = 0;
    virtual void OnUnityAdsDidFinish(const std::string& placementId, ShowResult result) = 0;
};

// The stand-in for the video advert network, keyed by a game id and placement ids. One per
// world. A placement starts loading the first time it is asked about and is ready after the
// latency (always in test mode, else at the fill rate; a miss reports an error and retries).
class VideoNetwork {
public:
    VideoNetwork();
    ~VideoNetwork();

    void Initialize(const std::string& gameId, bool testMode);
    bool IsInitialized() const;
    bool testMode() const;
    void Configure(const FillSettings& settings);
    void AddListener(std::shared_ptr<VideoNetworkListener> listener);
    void RemoveListener(const std::shared_ptr<VideoNetworkListener>& listener);

    bool IsReady(const std::string& placementId);
    // Plays the placement full screen: Finished when its countdown ends, Skipped when closed
    // earlier, Failed when it was not ready.
    void Show(const std::string& placementId);

    void ShowBanner(const std::string& placementId);
    void HideBanner();
    bool IsBannerShown() const;

    AdPresenter& presenter() { return *presenter_; }

private:
    enum class Placement { Loading, Ready, Playing };
    void StartLoad(const std::string& placementId);
    std::vector<std::shared_ptr<VideoNetworkListener>> Listeners() const;

    mutable std::mutex mutex_;
    std::string gameId_;
    bool testMode_ = false;
    FillSettings settings_;
    std::mt19937_64 fillRandom_;
    std::map<std::string, Placement> placements_;
    std::vector<std::shared_ptr<VideoNetworkListener>> listeners_;
    std::unique_ptr<AdPresenter> presenter_;
    NetworkThread thread_;
};

} // namespace dc::adnet
