#pragma once

#include "engine/core/Component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace dc {

class Animator;
class Button;
class GameObject;
class Text;

// The menu's gift button: coins for a rewarded video once an hour, a second video in the reward
// window for as many again, and local notification 2 when the gift is ready again.
class WatchVideoCoins : public Component {
public:
    static constexpr int kNotificationId = 2;
    static constexpr const char* kGiftAnimation = "Gift";

    Animator* Gift = nullptr; // the icon's idle animation
    Text* GiftTime = nullptr; // the countdown; its parent is shown only while waiting
    Button* _Button = nullptr;
    GameObject* windows = nullptr; // the reward window offering the second video
    int TimerMaxHours = 1;
    int TimerMaxMinutes = 0;
    int TimerMaxSeconds = 0;
    // The rewarded video (the advert facade's unless set).
    std::function<void(std::function<void(bool)>)> showVideo;

    void Awake() override;
    void Update() override;

    void GetCoins();
    void DoubleCoins();
    void SetNotification();

    std::int64_t nextTime() const { return _NextTime; }
    // "{0:00}:{1:00}:{2:00}" of the hours, minutes and seconds left until `next`; "" when none is.
    static std::string Countdown(std::int64_t next, std::int64_t now);

private:
    void Watch(std::function<void()> onCompleted);

    std::int64_t _NextTime = 0;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

} // namespace dc
