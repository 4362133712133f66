/*
 * Forwards advert requests to the rule held in adsRules_ and tests that pointer on each request,
 * so a rule can be installed or replaced between calls.
 */
#include "ads/UnionAdsHelper.h"

#include "engine/core/World.h"

namespace dc {

UnionAdsHelper& UnionAdsHelper::Instance() {
    return World::current()->singleton<UnionAdsHelper>();
}

void UnionAdsHelper::ShowBanner() {
    if (adsRules_) adsRules_->ShowBanner();
}

void UnionAdsHelper::HideBanner() {
    if (adsRules_) adsRules_->HideBanner();
}

void UnionAdsHelper::ShowInterstitial() {
    if (adsRules_) adsRules_->ShowInterstitial();
}

bool UnionAdsHelper::IsBannerAvailable() {
    return adsRules_ && adsRules_->IsBannerAvailable();
}

bool UnionAdsHelper::IsInterstitialAvailable() {
    return adsRules_ && adsRules_->IsInterstitialAvailable();
}

bool UnionAdsHelper::IsRewardedVideoAvailable() {
    return adsRules_ && adsRules_->IsRewardedVideoAvailable();
}

// Without a rule the callback runs before this returns, and it must not be empty: calling an empty
// std::function throws.
void UnionAdsHelper::ShowRewardedVideo(std::function<void(bool)> callback) {
    if (adsRules_)
        adsRules_->ShowRewardedVideo(std::move(callback));
    else
        callback(false);
}

} // namespace dc
