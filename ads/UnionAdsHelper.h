#pragma once

#include "ads/IAdsRules.h"

#include <functional>
#include <memory>

namespace dc {

// The facade the game calls: every request goes to the current rule; without one, shows do
// nothing, checks answer false and a rewarded video answers false at once.
class UnionAdsHelper {
public:
    static UnionAdsHelper& Instance();

    void Initialize() {}
    void SetAdsRules(std::unique_ptr<IAdsRules> rules) { adsRules_ = std::move(rules); }
    IAdsRules* rules() const { return adsRules_.get(); }

    void ShowBanner();
    void HideBanner();
    void ShowInterstitial();
    bool IsBannerAvailable();
    bool IsInterstitialAvailable();
    bool IsRewardedVideoAvailable();
    void ShowRewardedVideo(std::function<void(bool)> callback);

private:
    std::unique_ptr<IAdsRules> adsRules_;
};

// One provider of a given network type, created on first access. Kept for completeness of the
// mediation package; the game goes through `UnionAdsHelper`.
template <class T>
class BlendAdsHelper {
public:
    static IAds& Instance();
};

} // namespace dc

#include "engine/core/World.h"

template <class T>
dc::IAds& dc::BlendAdsHelper<T>::Instance() {
    return World::current()->singleton<T>();
}
