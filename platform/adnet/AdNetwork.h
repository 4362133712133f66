#pragma once

#include "platform/adnet/FillSettings.h"
#include "platform/adnet/NetworkThread.h"

#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>

namespace dc {
class World;
}

namespace dc::adnet {

class AdPresenter;

// The stand-in for the banner, interstitial, rewarded and native advert network. One per
// world (`World::singleton<AdNetwork>()`). Loads finish after the configured latency and fill
// at the configured rate; every handler runs on the network's own thread, as a real SDK's do.
// The network's published test unit identifiers always fill.
class AdNetwork {
public:
    AdNetwork();
    ~AdNetwork();

    // Sets the app identifier; loads before this fail with "Network not initialised.".
    void Initialize(const std::string& appId);
    bool IsInitialized() const;
    void Configure(const FillSettings& settings);

    static bool IsTestUnit(const std::string& unitId);

    // Decides a load's outcome now and reports it on the network thread after the latency.
    void Load(const std::string& unitId, std::function<void()> onLoaded,
              std::function<void(const std::string& message)> onFailed);
    // Runs `work` on the network thread at once.
    void Raise(std::function<void()> work);

    AdPresenter& presenter() { return *presenter_; }

private:
    mutable std::mutex mutex_;
    std::string appId_;
    FillSettings settings_;
    std::mt19937_64 fillRandom_;
    std::unique_ptr<AdPresenter> presenter_;
    NetworkThread thread_; // last: stops before the state it runs against goes away
};

// A rewarded advert. A new object is made for every load; handlers may outlive it.
class RewardedAd {
public:
    struct Handlers {
        std::function<void()> onLoaded;
        std::function<void(const std::string& message)> onFailedToLoad;
        std::function<void()> onEarnedReward;
        std::function<void()> onClosed;
    };
    RewardedAd(AdNetwork& network, std::string unitId, Handlers handlers);
    void Load();
    bool IsLoaded() const;
    // Presents the full-screen advert; the reward is earned when its countdown ends.
    void Show();

private:
    struct State;
    AdNetwork& network_;
    std::string unitId_;
    std::shared_ptr<State> state_;
};

// An interstitial advert: loaded, shown once, loaded again.
class InterstitialAd {
public:
    struct Handlers {
        std::function<void()> onLoaded;
        std::function<void(const std::string& message)> onFailedToLoad;
        std::function<void()> onClosed;
    };
    InterstitialAd(AdNetwork& network, std::string unitId, Handlers handlers);
    void Load();
    bool IsLoaded() const;
    void Show();
    void Destroy();

private:
    struct State;
    AdNetwork& network_;
    std::string unitId_;
    std::shared_ptr<State> state_;
};

// A banner at the bottom of the screen, hidden until shown.
class BannerView {
public:
    struct Handlers {
        std::function<void()> onLoaded;
        std::function<void(const std::string& message)> onFailedToLoad;
    };
    BannerView(AdNetwork& network, std::string unitId, int width, Handlers handlers);
    ~BannerView();
    void Load();
    void Show();
    void Hide();
    bool IsShown() const;
    void Destroy();

private:
    struct State;
    AdNetwork& network_;
    std::string unitId_;
    int width_;
    std::shared_ptr<State> state_;
};

// A native advert's content, handed to the game to draw.
struct NativeAd {
    std::string headline;
    std::string callToAction;
};

class NativeAdLoader {
public:
    struct Handlers {
        std::function<void(std::shared_ptr<NativeAd>)> onLoaded;
        std::function<void(const std::string& message)> onFailedToLoad;
    };
    NativeAdLoader(AdNetwork& network, std::string unitId, Handlers handlers);
    void Load();

private:
    AdNetwork& network_;
    std::string unitId_;
    Handlers handlers_;
};

} // namespace dc::adnet
