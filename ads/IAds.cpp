/*
 * Keeps the first configuration a network receives, defers its start to the main thread, and picks
 * identifiers for the running platform, with test identifiers replacing the configured ones in
 * test mode.
 */
#include "ads/IAds.h"

#include "engine/core/World.h"
#include "sdk/MainThread.h"

namespace dc {

void IAds::Initialize(const AdsConfig& config) {
    if (config_) return;
    config_ = config;
    MainThread::Instance().Execute([this] { Initialize(); });
}

IAds::AdsIDs IAds::GetAdsIDs() {
    if (!config_) return {};
    if (config_->IsTest) return GetTestAdsIDs();
    return *config_;
}

std::string IAds::GetCurrentID(const ID& id) const {
    switch (World::current()->application().platform) {
    case RuntimePlatform::Android:
        return id.Android;
    case RuntimePlatform::IPhonePlayer:
        return id.IOS;
    // `GoogleAds` takes an empty identifier as nothing to load.
    default:
        return "";
    }
}

} // namespace dc
