/*
 * Connects the game's advert calls to `UnionAdsHelper` and keeps one manager object alive per
 * world. `Init` queues the configuration request, whose answer becomes the text given to a new
 * rule; the show and hide calls then pass straight through to the helper.
 */
#include "ads/AdsManager.h"

#include "ads/CountCycleAdsRules.h"
#include "ads/UnionAdsHelper.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "platform/analytics/Analytics.h"
#include "sdk/MainThread.h"
#include "sdk/Qiri.h"

namespace dc {

namespace {

// Held as a world singleton, so `instance` answers for the current world and not for the whole
// process.
struct AdsManagerSlot {
    AdsManager* instance = nullptr;
};

bool OnAndroid() {
    return World::current()->application().platform == RuntimePlatform::Android;
}

void FetchConfiguration() {
    QiriSDK::Qiri::Instance().GetAds([](std::optional<QiriSDK::ReqContainer<QiriSDK::ReqAds>> answer) {
        // No answer at all queues the request again. An answer with an error code does not: it
        // goes on with empty text and still installs a rule.
        if (!answer) {
            NetWork::Instance().Execute(FetchConfiguration);
            return;
        }
        std::string remoteConfig;
        if (answer->code == maker::ReqCode::Success) {
            nlohmann::json data;
            QiriSDK::to_json(data, answer->data);
            remoteConfig = data.dump();
        }
        auto rules = std::make_unique<CountCycleAdsRules>("", remoteConfig);
        // The rule is initialised before it is handed over, so the helper receives it with its
        // network already chosen.
        rules->Initialize();
        UnionAdsHelper::Instance().SetAdsRules(std::move(rules));
    });
}

} // namespace

AdsManager* AdsManager::instance() {
    return World::current()->singleton<AdsManagerSlot>().instance;
}

void AdsManager::Awake() {
    auto& slot = world().singleton<AdsManagerSlot>();
    // A later copy destroys its whole game object and leaves the slot to the first.
    if (slot.instance && slot.instance != this) {
        GameObject::Destroy(gameObject());
        return;
    }
    slot.instance = this;
}

void AdsManager::Start() {
    // The game is portrait only; the window is laid out that way already.
    gameObject().DontDestroyOnLoad();
}

void AdsManager::OnDestroy() {
    auto& slot = world().singleton<AdsManagerSlot>();
    // A destroyed copy also comes through here and must not clear the first manager's entry.
    if (slot.instance == this) slot.instance = nullptr;
}

void AdsManager::Init() {
    NetWork::Instance().Execute(FetchConfiguration);
}

void AdsManager::ShowBanner() {
    UnionAdsHelper::Instance().ShowBanner();
}

void AdsManager::HideBanner() {
    UnionAdsHelper::Instance().HideBanner();
}

void AdsManager::ShowInterstitial() {
    UnionAdsHelper::Instance().ShowInterstitial();
}

void AdsManager::ShowVideo(std::function<void(bool)> callback) {
    if (OnAndroid()) Analytics::Instance().LogEvent("video_click");
    // The callback is moved into the wrapper so that the outcome is logged before the caller hears
    // of it.
    UnionAdsHelper::Instance().ShowRewardedVideo([callback = std::move(callback)](bool earned) {
        if (OnAndroid()) Analytics::Instance().LogEvent(earned ? "video_complete" : "video_fail");
        if (callback) callback(earned);
    });
}

} // namespace dc
