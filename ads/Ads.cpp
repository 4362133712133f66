/*
 * Runs a promotion slot as a self-renewing chain: Start fetches the list, SwitchAds picks an item,
 * and showing it leads to the next SwitchAds. A picture renews the chain by timer, a clip through
 * its end event or its refusal. Each path should schedule exactly one successor, as two would run
 * side by side and none stops the rotation. url_ and id_ describe the item on screen, which is
 * what taps are reported against.
 */
#include "ads/Ads.h"

#include "ads/RawImageVideo.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/video/VideoPlayer.h"
#include "sdk/MainThread.h"
#include "sdk/Qiri.h"

#include <algorithm>

namespace dc {

using QiriSDK::MutualPushAdsInfo;

void Ads::Awake() {
    StartCoroutine(AttachNextFrame());
}

Routine Ads::AttachNextFrame() {
    co_await NextFrame();
    clickListener_ = adsButton_->onClick.AddListener([this] { OpenUrl(); });
    // An answer from the client's caches may already have shown an item: it stays.
    if (url_.empty()) adsButton_->gameObject().SetActive(false);
    endListener_ = adsVideo_->videoPlayer->loopPointReached.AddListener(
        [this](VideoPlayer& player) { EndReached(player); });
    // A clip that cannot be played counts as a picture that cannot be loaded: the rotation
    // goes on after `time_`.
    refusedListener_ = adsVideo_->clipRefused.AddListener([this](const std::string&) {
        // Cleared so that a late end event from the player is ignored; otherwise EndReached would
        // start a second chain beside the timer set here.
        videSwitch_ = false;
        SwitchLater();
    });
    // Tells OnDestroy that the three listener ids are real; a component destroyed before its
    // second frame has none to remove.
    attached_ = true;
}

void Ads::Start() {
    QiriSDK::Qiri::Instance().GetMutualPush(
        position_,
        lifetime_.Guard([this](std::optional<QiriSDK::ReqContainer<QiriSDK::ReqMutualPush>> answer) {
            // Only an answer with exactly one list entry is used. Otherwise SwitchAds is not
            // called from here and the rotation does not begin.
            if (!answer || answer->code != QiriSDK::ReqCode::Success || answer->data.list.size() != 1) return;
            // Equal weighs keep the server's order, as the sort is stable; "10", "9", "100" become
            // "9", "100", "10".
            list_ = answer->data.list.front().ads;
            // As text, as the server means it: a weigh of "9" comes before "10".
            std::stable_sort(
                list_.begin(), list_.end(),
                [](const MutualPushAdsInfo& a, const MutualPushAdsInfo& b) { return a.weigh > b.weigh; });
            rule_ = answer->data.list.front().banner_rule;
            SwitchAds();
        }));
}

void Ads::OnDestroy() {
    if (!attached_) return;
    adsButton_->onClick.RemoveListener(clickListener_);
    adsVideo_->videoPlayer->loopPointReached.RemoveListener(endListener_);
    adsVideo_->clipRefused.RemoveListener(refusedListener_);
}

std::optional<MutualPushAdsInfo> Ads::NextItem() {
    if (list_.empty()) return std::nullopt;
    int count = static_cast<int>(list_.size());
    if (rule_ == "ramdom") return list_[static_cast<std::size_t>(world().random().Range(0, count))];
    if (rule_ == "ordinal") {
        // A stored counter that is negative (edited, or from another build) starts again at 0.
        int index = std::max(world().prefs().GetInt(position_, 0), 0) % count;
        // With 3 items a stored 5 gives 5 % 3 = 2: item 2 is returned and 3 is stored, which next
        // time gives 0. The counter moves before anything loads, so an item that fails is passed
        // over until its next turn.
        world().prefs().SetInt(position_, index + 1);
        return list_[static_cast<std::size_t>(index)];
    }
    return std::nullopt;
}

void Ads::SwitchAds() {
    // Out of sight (another window of the menu is open) the rotation waits: a view is reported
    // only for an item someone can see.
    if (!gameObject().activeInHierarchy()) return SwitchLater();
    std::optional<MutualPushAdsInfo> item = NextItem();
    // No item means an empty list or a rule NextItem does not know. Waiting would change neither,
    // so no timer is set and the rotation ends.
    if (!item) return;
    if (item->icon_type == "image") {
        ShowImage(*item);
    } else if (item->icon_type == "video") {
        ShowVideo(*item);
    } else {
        SwitchLater();
    }
}

void Ads::ShowImage(const MutualPushAdsInfo& item) {
    QiriSDK::Qiri::Instance().GetSpriteByCache(item.icon,
                                               lifetime_.Guard([this, item](std::shared_ptr<Sprite> sprite) {
                                                   // On failure the former item stays visible, and as
                                                   // MakeCurrent is skipped, taps still open that
                                                   // item's address.
                                                   if (sprite) {
                                                       adsImage_->gameObject().SetActive(true);
                                                       adsVideo_->gameObject().SetActive(false);
                                                       adsButton_->gameObject().SetActive(true);
                                                       MakeCurrent(item);
                                                       adsImage_->sprite = std::move(sprite);
                                                   } else {
                                                       Debug::Log("加载广告错误!");
                                                   }
                                                   SwitchLater();
                                               }));
}

void Ads::ShowVideo(const MutualPushAdsInfo& item) {
    adsVideo_->SetUrl(item.icon, lifetime_.Guard([this, item] {
        Debug::Log("开始播放");
        adsImage_->gameObject().SetActive(false);
        adsVideo_->gameObject().SetActive(true);
        adsButton_->gameObject().SetActive(true);
        MakeCurrent(item);
        // Set for this clip only: the first end event clears it, so repeated ones do nothing. No
        // timer is started here, because EndReached continues the rotation.
        videSwitch_ = true;
        adsVideo_->videoPlayer->Play();
    }));
}

void Ads::MakeCurrent(const MutualPushAdsInfo& item) {
    // Has to run before url_ is overwritten. A single-item list comes round again and again, but
    // only its first showing is reported.
    if (url_ != item.long_url) QiriSDK::Qiri::Instance().GetMutualPushCount(item.id, "show", 1);
    url_ = item.long_url;
    id_ = item.id;
}

void Ads::SwitchLater() {
    MainThread::Instance().Execute(lifetime_.Guard([this] { SwitchAds(); }), time_);
}

void Ads::EndReached(VideoPlayer&) {
    if (!videSwitch_) return;
    Debug::Log("播放结束");
    videSwitch_ = false;
    MainThread::Instance().Execute(lifetime_.Guard([this] { SwitchAds(); }));
}

void Ads::OpenUrl() {
    // Empty until the first item is shown, so there is nothing to open or count yet.
    if (url_.empty()) return;
    world().application().OpenURL(url_);
    QiriSDK::Qiri::Instance().GetMutualPushCount(id_, "click", 1);
}

} // namespace dc
