/*
 * Runs the gift timer and its rewarded videos. Awake loads the time of the next gift from the
 * player's record, and Update derives the button, countdown and icon animation from it. A
 * completed first video pays coins, opens the reward window, moves the time forward, stores it and
 * reschedules the notification; the second video only pays and closes the window.
 */
#include "menu/WatchVideoCoins.h"

#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "ads/AdsManager.h"
#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Ticks.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "menu/Notifications.h"

#include <charconv>
#include <cstdio>

namespace dc {

namespace {

constexpr const char* kFreeGift = "FreeGift";

} // namespace

// Whole seconds are split up: 3661 left gives "01:01:01". Less than one second left, or a time
// already past, gives an empty text, which Update takes as ready.
std::string WatchVideoCoins::Countdown(std::int64_t next, std::int64_t now) {
    const std::int64_t left = (next - now) / TicksPerSecond;
    const int hours = static_cast<int>(left / 3600 % 24);
    const int minutes = static_cast<int>(left / 60 % 60);
    const int seconds = static_cast<int>(left % 60);
    if (hours <= 0 && minutes <= 0 && seconds <= 0) return "";
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, seconds);
    return text;
}

void WatchVideoCoins::Awake() {
    const std::string stamp = LocalPlayerData().GetLastGiftTime();
    world().prefs().SetString(kFreeGift, stamp);
    // A damaged time stamp makes the gift available rather than locking it away.
    const auto [end, error] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), _NextTime);
    // The whole stamp must be a number; trailing characters count as damage too.
    if (error != std::errc() || end != stamp.data() + stamp.size()) _NextTime = NowTicks();
}

void WatchVideoCoins::Update() {
    const std::string countdown = Countdown(_NextTime, NowTicks());
    const bool waiting = !countdown.empty();
    if (_Button) _Button->interactable = !waiting;
    if (GameObject* parent = GiftTime ? GiftTime->gameObject().parent() : nullptr) parent->SetActive(waiting);
    if (waiting) {
        // Checking isPlaying makes stop and play happen only at a change of state, so the
        // animation is not restarted on each update.
        if (Gift && Gift->isPlaying()) {
            Gift->Stop();
            // Stopping can leave the icon tilted in mid-swing, so it is set upright.
            Gift->transform().rotationZ = 0;
        }
        if (GiftTime) GiftTime->text = countdown;
    } else if (Gift && !Gift->isPlaying()) {
        Gift->Play(kGiftAnimation);
    }
}

void WatchVideoCoins::Watch(std::function<void()> onCompleted) {
    auto video = showVideo ? showVideo : AdsManager::ShowVideo;
    // The video may end after this component is gone. The weak pointer expires together with
    // lifetime_, and the callback, which uses the component, is then skipped, as it is for a video
    // not completed.
    video([alive = std::weak_ptr<int>(lifetime_), onCompleted = std::move(onCompleted)](bool completed) {
        if (completed && !alive.expired()) onCompleted();
    });
}

void WatchVideoCoins::GetCoins() {
    Watch([this] {
        if (PlayFabManager* manager = GameManager::Instance().playfabManager)
            manager->addCoinsRequest(StaticStrings::rewardForVideoAd);
        if (windows) windows->SetActive(true);
        // With the default of 1 hour this is 3600 seconds from now, converted to ticks.
        _NextTime =
            NowTicks() + (TimerMaxHours * 3600LL + TimerMaxMinutes * 60LL + TimerMaxSeconds) * TicksPerSecond;
        const std::string stamp = std::to_string(_NextTime);
        world().prefs().SetString(kFreeGift, stamp);
        world().prefs().Save();
        // Awake reads the time back from the player's record, so the stamp has to go there as well
        // as into the preferences.
        LocalPlayerData().UpdateUserData({{MyPlayerData::FreeGiftKey, stamp}});
        SetNotification();
    });
}

// Pays the same reward again and leaves the gift time as GetCoins set it.
void WatchVideoCoins::DoubleCoins() {
    Watch([this] {
        if (PlayFabManager* manager = GameManager::Instance().playfabManager)
            manager->addCoinsRequest(StaticStrings::rewardForVideoAd);
        if (windows) windows->SetActive(false);
    });
}

void WatchVideoCoins::SetNotification() {
    // The same span as the gift timer, in milliseconds: 1 hour is 3600000.
    const std::int64_t delay =
        TimerMaxMinutes * 60000LL + TimerMaxHours * 3600000LL + TimerMaxSeconds * 1000LL;
    RescheduleNotification(world(), kNotificationId, delay, "", "");
}

} // namespace dc
