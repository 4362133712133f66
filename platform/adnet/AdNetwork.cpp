/*
 * Simulates an advert network inside the process. AdNetwork decides a load's outcome when it is
 * asked and hands the result to its NetworkThread, which calls back after the latency. The advert
 * classes sit on top of that: each keeps its flags and handlers in a shared state that queued
 * callbacks also hold, so a callback can run after the advert object has gone. Showing goes
 * through the one AdPresenter on the caller's thread, and what the overlay reports comes back
 * through Raise, so the handlers run on the network thread. The network is held by reference and
 * must outlive its adverts.
 */
#include "platform/adnet/AdNetwork.h"

#include "platform/adnet/AdPresenter.h"

#include <array>

namespace dc::adnet {

namespace {

// The network's published test units (Android, then iOS): they always fill.
constexpr std::array<const char*, 8> kTestUnits = {
    "ca-app-pub-3940256099942544/5224354917", "ca-app-pub-3940256099942544/1033173712",
    "ca-app-pub-3940256099942544/6300978111", "ca-app-pub-3940256099942544/2247696110",
    "ca-app-pub-3940256099942544/1712485313", "ca-app-pub-3940256099942544/4411468910",
    "ca-app-pub-3940256099942544/2934735716", "ca-app-pub-3940256099942544/3986624511",
};

// What the three advert kinds share: a loaded flag, and whether the game has dropped the advert
// (a late load result is then ignored).
struct AdState {
    // Guards the flags, which the network thread writes and the game's thread reads. The handlers
    // in the derived states are set once in the constructor and read without it.
    std::mutex mutex;
    bool loaded = false;
    bool destroyed = false;
};

// Wraps the game's handlers so that the flags are updated before a handler runs. The result
// callbacks own a share of `state`, which keeps it alive until the load has reported.
void LoadInto(AdNetwork& network, const std::string& unitId, std::shared_ptr<AdState> state,
              std::function<void()> onLoaded, std::function<void(const std::string&)> onFailed) {
    network.Load(
        unitId,
        [state, onLoaded = std::move(onLoaded)] {
            {
                // The lock ends with this inner block. A handler may then call IsLoaded or Show on
                // the same advert, which take this non-recursive mutex and would deadlock if it
                // were still held.
                std::lock_guard lock(state->mutex);
                if (state->destroyed) return;
                state->loaded = true;
            }
            if (onLoaded) onLoaded();
        },
        [state, onFailed = std::move(onFailed)](const std::string& message) {
            {
                std::lock_guard lock(state->mutex);
                if (state->destroyed) return;
                // A failure also clears a flag left by an earlier success: after one good load and
                // one failed load, the advert counts as not loaded.
                state->loaded = false;
            }
            if (onFailed) onFailed(message);
        });
}

} // namespace

// The presenter binds to the world that is current here, so a network has to be created while one
// is.
AdNetwork::AdNetwork() : presenter_(std::make_unique<AdPresenter>()) {}

AdNetwork::~AdNetwork() = default;

void AdNetwork::Initialize(const std::string& appId) {
    std::lock_guard lock(mutex_);
    appId_ = appId;
}

bool AdNetwork::IsInitialized() const {
    std::lock_guard lock(mutex_);
    // The identifier doubles as the initialised flag, so initialising with an empty one leaves the
    // network uninitialised.
    return !appId_.empty();
}

void AdNetwork::Configure(const FillSettings& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
    // Reseeding restarts the draws: the same seed and the same order of loads give the same fills.
    fillRandom_.seed(settings.seed);
    // An overlay copies this value when it opens, so a change reaches the next full-screen advert
    // and not one already on screen.
    presenter_->countdownSeconds = settings.countdownSeconds;
}

bool AdNetwork::IsTestUnit(const std::string& unitId) {
    for (const char* unit : kTestUnits) {
        if (unitId == unit) return true;
    }
    return false;
}

void AdNetwork::Load(const std::string& unitId, std::function<void()> onLoaded,
                     std::function<void(const std::string& message)> onFailed) {
    std::string failure;
    std::chrono::milliseconds latency;
    {
        // Everything is decided under the lock and copied into the callback, so a later Configure
        // or Initialize does not alter a load that is already queued.
        std::lock_guard lock(mutex_);
        latency = settings_.latency;
        // The checks run in order, and the first that applies gives the message: with neither an
        // app identifier nor a unit id, the load reports the uninitialised network.
        if (appId_.empty()) {
            failure = "Network not initialised.";
        } else if (unitId.empty()) {
            // Test units fall past the last branch without a draw, so loading them does not shift
            // the random sequence seen by other units.
            failure = "Missing ad unit id.";
        } else if (!IsTestUnit(unitId)) {
            std::uniform_real_distribution<double> draw(0.0, 1.0);
            // Draws lie in [0, 1), so a rate of 1.0 fills each time and 0.0 not at all. At 0.25 a
            // draw of 0.2 fills and one of 0.25 does not.
            if (draw(fillRandom_) >= settings_.fillRate) failure = settings_.noFillMessage;
        }
    }
    // An empty `failure` marks success. Both callbacks must be set, because calling an empty
    // std::function throws; the adverts below pass lambdas that test the game's own handlers
    // first.
    thread_.Post(latency, [failure, onLoaded = std::move(onLoaded), onFailed = std::move(onFailed)] {
        if (failure.empty())
            onLoaded();
        else
            onFailed(failure);
    });
}

void AdNetwork::Raise(std::function<void()> work) {
    thread_.Post(std::chrono::milliseconds(0), std::move(work));
}

// Rewarded ------------------------------------------------------------------------------------

struct RewardedAd::State : AdState {
    // Nothing resets this flag, so one object can be presented once, whatever later loads report.
    bool shown = false;
    Handlers handlers;
};

RewardedAd::RewardedAd(AdNetwork& network, std::string unitId, Handlers handlers)
    : network_(network), unitId_(std::move(unitId)), state_(std::make_shared<State>()) {
    state_->handlers = std::move(handlers);
}

void RewardedAd::Load() {
    LoadInto(network_, unitId_, state_, state_->handlers.onLoaded, state_->handlers.onFailedToLoad);
}

bool RewardedAd::IsLoaded() const {
    std::lock_guard lock(state_->mutex);
    return state_->loaded && !state_->shown;
}

void RewardedAd::Show() {
    {
        std::lock_guard lock(state_->mutex);
        // Test and set happen under one lock, so two calls cannot both open an overlay.
        if (!state_->loaded || state_->shown) return;
        state_->shown = true;
    }
    // The lambdas capture these locals instead of `this`, so the advert object may be destroyed
    // while its overlay is still open.
    auto state = state_;
    AdNetwork& network = network_;
    network_.presenter().ShowFullScreen(
        "Rewarded advert", true,
        [&network, state] {
            // The overlay calls this from its own update; Raise moves the handler to the network
            // thread. When a reward is earned it is queued before the close, so onEarnedReward
            // runs ahead of onClosed. Closing early raises onClosed alone.
            network.Raise([state] {
                if (state->handlers.onEarnedReward) state->handlers.onEarnedReward();
            });
        },
        [&network, state] {
            network.Raise([state] {
                if (state->handlers.onClosed) state->handlers.onClosed();
            });
        });
}

// Interstitial --------------------------------------------------------------------------------

struct InterstitialAd::State : AdState {
    Handlers handlers;
};

InterstitialAd::InterstitialAd(AdNetwork& network, std::string unitId, Handlers handlers)
    : network_(network), unitId_(std::move(unitId)), state_(std::make_shared<State>()) {
    state_->handlers = std::move(handlers);
}

void InterstitialAd::Load() {
    LoadInto(network_, unitId_, state_, state_->handlers.onLoaded, state_->handlers.onFailedToLoad);
}

bool InterstitialAd::IsLoaded() const {
    std::lock_guard lock(state_->mutex);
    return state_->loaded;
}

void InterstitialAd::Show() {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->loaded) return;
        // Clearing the flag uses up this load. Unlike a rewarded advert, the same object can be
        // shown again after another Load succeeds.
        state_->loaded = false;
    }
    auto state = state_;
    AdNetwork& network = network_;
    network_.presenter().ShowFullScreen("Advert", false, nullptr, [&network, state] {
        network.Raise([state] {
            if (state->handlers.onClosed) state->handlers.onClosed();
        });
    });
}

// The destroyed flag is not reset anywhere, so results that arrive later, even from a new Load,
// reach no handler and cannot make the advert showable again.
void InterstitialAd::Destroy() {
    std::lock_guard lock(state_->mutex);
    state_->destroyed = true;
    state_->loaded = false;
}

// Banner --------------------------------------------------------------------------------------

struct BannerView::State : AdState {
    Handlers handlers;
};

BannerView::BannerView(AdNetwork& network, std::string unitId, int width, Handlers handlers)
    : network_(network), unitId_(std::move(unitId)), width_(width), state_(std::make_shared<State>()) {
    state_->handlers = std::move(handlers);
}

BannerView::~BannerView() {
    // Hides the banner through the network, which therefore has to exist still.
    Destroy();
}

void BannerView::Load() {
    LoadInto(network_, unitId_, state_, state_->handlers.onLoaded, state_->handlers.onFailedToLoad);
}

void BannerView::Show() {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->loaded || state_->destroyed) return;
    }
    network_.presenter().ShowBanner(width_);
}

void BannerView::Hide() {
    network_.presenter().HideBanner();
}

bool BannerView::IsShown() const {
    // The presenter keeps a single banner object for the network, so this answers for that object
    // and not for this view in particular.
    return network_.presenter().IsBannerShown();
}

void BannerView::Destroy() {
    {
        std::lock_guard lock(state_->mutex);
        // A second call must not hide again: after an explicit Destroy another view may be using
        // the shared banner, and this view's destructor would take it down.
        if (state_->destroyed) return;
        state_->destroyed = true;
    }
    network_.presenter().HideBanner();
}

// Native --------------------------------------------------------------------------------------

NativeAdLoader::NativeAdLoader(AdNetwork& network, std::string unitId, Handlers handlers)
    : network_(network), unitId_(std::move(unitId)), handlers_(std::move(handlers)) {}

void NativeAdLoader::Load() {
    // The callbacks hold their own copy of the handlers, so a pending load still reports if the
    // loader is destroyed first.
    auto handlers = handlers_;
    network_.Load(
        unitId_,
        [handlers] {
            if (handlers.onLoaded)
                handlers.onLoaded(std::make_shared<NativeAd>(NativeAd{"Dice Court", "Play"}));
        },
        [handlers](const std::string& message) {
            if (handlers.onFailedToLoad) handlers.onFailedToLoad(message);
        });
}

} // namespace dc::adnet
