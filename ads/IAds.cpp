#include "ads/IAds.h"

#include "engine/core/World.h"
#include "sdk/MainThread.h"

namespace dc {

void IAds::Initialize(const AdsConfig& config) {
    if (_Config) return;
    _Config = config;
    MainThread::Instance().Execute([this] { Initialize(); });
}

IAds::AdsIDs IAds::GetAdsIDs() {
    if (!_Config) return {};
    if (_Config->IsTest) return GetTestAdsIDs();
    return *_Config;
}

std::string IAds::GetCurrentID(const ID& id) const {
    switch (World::current()->application().platform) {
    case RuntimePlatform::Android:
        return id.Android;
    case RuntimePlatform::IPhonePlayer:
        return id.IOS;
    default:
        return "";
    }
}

} // namespace dc
