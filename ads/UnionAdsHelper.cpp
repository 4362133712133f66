#include "ads/UnionAdsHelper.h"

#include "engine/core/World.h"

namespace dc {

UnionAdsHelper& UnionAdsHelper::Instance() {
    return World::current()->singleton<UnionAdsHelper>();
}

void UnionAdsHelper::ShowBanner() {
    if (_AdsRules) _AdsRules->ShowBanner();
}

void UnionAdsHelper::HideBanner() {
    if (_AdsRules) _AdsRules->HideBanner();
}

void UnionAdsHelper::ShowInterstitial() {
    if (_AdsRules) _AdsRules->ShowInterstitial();
}

bool UnionAdsHelper::IsBannerAvailable() {
    return _AdsRules && _AdsRules->IsBannerAvailable();
}

bool UnionAdsHelper::IsInterstitialAvailable() {
    return _AdsRules && _AdsRules->IsInterstitialAvailable();
}

bool UnionAdsHelper::IsRewardedVideoAvailable() {
    return _AdsRules && _AdsRules->IsRewardedVideoAvailable();
}

void UnionAdsHelper::ShowRewardedVideo(std::function<void(bool)> callback) {
    if (_AdsRules)
        _AdsRules->ShowRewardedVideo(std::move(callback));
    else
        callback(false);
}

} // namespace dc
