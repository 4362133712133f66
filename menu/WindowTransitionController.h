#pragma once

#include "engine/core/Component.h"

namespace dc {

class Animator;

// On each pop-up window of the menu: plays "ShowScreen" whenever the window is shown and
// "HideScreen" when it is asked to hide; the window is deactivated at the end of that animation.
// With ShowBanner set the banner advert is shown with the window and hidden with it, once the
// advert rules are in place.
class WindowTransitionController : public Component {
public:
    static constexpr const char* kShowState = "ShowScreen";
    static constexpr const char* kHideState = "HideScreen";
    static constexpr float kTransitionSeconds = 0.2f;

    bool ShowBanner = false;

    void Awake() override;
    void OnEnable() override;
    void HideScreen();
    // The end of the hide animation.
    void Deactivate();

private:
    void Scale(float from, float to);
    Animator* animator_ = nullptr;
};

} // namespace dc

namespace dc {

class GameObject;

// Hides a pop-up window through its WindowTransitionController, or at once when it has none.
void HideWindow(GameObject& window);

} // namespace dc
