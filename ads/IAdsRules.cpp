/*
 * Turns a request for an advert into a call on the network that the concrete rule picks, and
 * reports the outcome back through the hooks. Configurations are registered first; providers are
 * created from them by name when first needed and then reused. Without a configuration the show
 * and availability calls stop early, and a rewarded request still gets its answer.
 */
#include "ads/IAdsRules.h"

#include "ads/GoogleAds.h"
#include "ads/VideoNetAds.h"
#include "engine/core/Log.h"
#include "sdk/MainThread.h"

#include <algorithm>

namespace dc {

void IAdsRules::Initialize(const std::vector<AdsConfig>& configs) {
    for (const auto& config : configs) {
        // The first entry under a name wins: A, B, A leaves A and B, with the first A's settings.
        if (FindConfig(config.Name)) {
            Debug::LogError("IAdsRules: the advert network " + config.Name + " is configured twice");
            continue;
        }
        configList_.emplace_back(config.Name, config);
    }
    Initialize();
}

const AdsConfig* IAdsRules::FindConfig(const std::string& name) const {
    auto it =
        std::find_if(configList_.begin(), configList_.end(), [&](const auto& e) { return e.first == name; });
    // Points into the vector, so it is valid only until `configList_` changes.
    return it == configList_.end() ? nullptr : &it->second;
}

AdsConfig* IAdsRules::FindConfig(const std::string& name) {
    // The cast to const selects the other overload; without it this function would call itself
    // forever.
    return const_cast<AdsConfig*>(std::as_const(*this).FindConfig(name));
}

IAds* IAdsRules::FindAds(const std::string& name) const {
    auto it = std::find_if(adsList_.begin(), adsList_.end(), [&](const auto& e) { return e.first == name; });
    // The list owns providers through pointers, so this address stays valid when the list grows.
    return it == adsList_.end() ? nullptr : it->second.get();
}

IAds* IAdsRules::GetAdsByName(const std::string& name) {
    const AdsConfig* config = FindConfig(name);
    IAds* ads = FindAds(name);
    if (!ads) {
        if (!config) return nullptr;
        std::unique_ptr<IAds> created;
        auto type = AdsConfigBuilder::ParseAdsType(config->Type);
        if (type == AdsConfigBuilder::AdsType::GoogleAds)
            created = std::make_unique<GoogleAds>();
        else if (type == AdsConfigBuilder::AdsType::VideoNetAds)
            created = std::make_unique<VideoNetAds>();
        // Nothing is stored for such a type, so each later request tries again and also gets null.
        if (!created) return nullptr;
        // Networks raise load failures on their own threads; the rule counts them on the
        // main thread only, so its stored record is never touched by two threads.
        created->OnRewardBasedVideoFailedToLoad = [queue = MainThread::Instance().queue(),
                                                   alive = std::weak_ptr(alive_), this] {
            queue->Add([alive, this] {
                if (alive.lock()) OnRewardBasedVideoFailedToLoad();
            });
        };
        // Taken before the move, which leaves `created` empty.
        ads = created.get();
        adsList_.emplace_back(name, std::move(created));
    }
    // Also restarts a provider kept in the list whose `Destroy` has cleared its configuration.
    if (!ads->IsInitialize() && config) {
        Debug::Log("初始化" + config->Type + "广告 " + name);
        ads->Initialize(*config);
    }
    return ads;
}

bool IAdsRules::IsBannerAvailable() {
    if (!IsInitialize()) return false;
    IAds* ads = GetAds();
    return ads && ads->IsBannerAvailable();
}

bool IAdsRules::IsInterstitialAvailable() {
    if (!IsInitialize()) return false;
    IAds* ads = GetAds();
    return ads && ads->IsInterstitialAvailable();
}

bool IAdsRules::IsRewardedVideoAvailable() {
    if (!IsInitialize()) return false;
    IAds* ads = GetAds();
    if (!ads) return false;
    if (ads->IsRewardedVideoAvailable()) return true;
    // A failed check counts as a failed show for the rule, even when the caller only asked.
    OnShowRewardedVideoFail();
    return false;
}

void IAdsRules::ShowBanner() {
    if (!IsInitialize()) return;
    IAds* ads = GetAds();
    if (ads && IsBannerAvailable()) {
        ads->ShowBanner();
        OnShowBannerSuccess();
    } else {
        OnShowBannerFail();
    }
}

void IAdsRules::HideBanner() {
    if (!IsInitialize()) return;
    if (IAds* ads = GetAds()) ads->HideBanner();
}

void IAdsRules::ShowInterstitial() {
    if (!IsInitialize()) return;
    IAds* ads = GetAds();
    if (ads && IsInterstitialAvailable()) {
        ads->ShowInterstitial();
        OnShowInterstitialSuccess();
    } else {
        OnShowInterstitialFail();
    }
}

void IAdsRules::ShowRewardedVideo(std::function<void(bool)> callback) {
    IAds* ads = IsInitialize() ? GetAds() : nullptr;
    if (ads && IsRewardedVideoAvailable()) {
        ads->ShowRewardedVideo(std::move(callback));
        // Reported as soon as the show has been requested, without waiting for the viewer to earn
        // the reward.
        OnShowRewardedVideoSuccess();
    } else {
        // The callback must not be empty, as calling an empty function object throws.
        callback(false);
    }
}

} // namespace dc
