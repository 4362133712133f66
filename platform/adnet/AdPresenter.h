#pragma once

#include <functional>
#include <string>

namespace dc {
class World;
class GameObject;
} // namespace dc

namespace dc::adnet {

// Draws a network's adverts in the world they were created in: a full-screen advert with a
// countdown and a close button ("AdCanvas/AdOverlay/Close"), and a banner at the bottom of
// the screen ("AdCanvas/AdBanner"). Headless, a test or script closes the advert by clicking
// that button or lets the countdown run out. Main thread only.
class AdPresenter {
public:
    AdPresenter();

    float countdownSeconds = 5.0f;

    // `onReward` (rewarded adverts only) runs when the countdown ends; `onClosed` when the
    // player closes the advert, earlier or later.
    void ShowFullScreen(const std::string& title, bool rewarded, std::function<void()> onReward,
                        std::function<void()> onClosed);
    void ShowBanner(int width);
    void HideBanner();
    bool IsBannerShown() const;

private:
    GameObject& Canvas();
    GameObject* Banner() const;

    World& world_;
};

} // namespace dc::adnet
