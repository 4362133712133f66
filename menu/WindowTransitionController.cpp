/*
 * Runs a window's show and hide as two timed animator states, each paired with a scale tween of
 * the same length. Awake registers the states and a listener; OnEnable and HideScreen start them,
 * and the end of the hide state reaches Deactivate through that listener. Without an Animator the
 * window still grows in, but hides at once.
 */
#include "menu/WindowTransitionController.h"

#include "ads/AdsManager.h"
#include "ads/UnionAdsHelper.h"
#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace dc {

namespace {

bool AdvertRulesReady() {
    return UnionAdsHelper::Instance().rules() != nullptr;
}

} // namespace

void WindowTransitionController::Awake() {
    animator_ = gameObject().GetComponent<Animator>();
    if (!animator_) return;
    animator_->AddState(kShowState, kTransitionSeconds);
    animator_->AddState(kHideState, kTransitionSeconds);
    animator_->OnStateEnd([this](const std::string& state) {
        // The show state ends here too and must leave the window on.
        if (state == kHideState) Deactivate();
    });
}

void WindowTransitionController::OnEnable() {
    if (animator_) animator_->Play(kShowState);
    Scale(0.85f, 1.0f);
    if (ShowBanner && AdvertRulesReady()) AdsManager::ShowBanner();
}

void WindowTransitionController::HideScreen() {
    if (ShowBanner && AdvertRulesReady()) AdsManager::HideBanner();
    if (!animator_) {
        Deactivate();
        return;
    }
    animator_->Play(kHideState);
    Scale(1.0f, 0.85f);
}

void WindowTransitionController::Deactivate() {
    gameObject().SetActive(false);
}

// The animator has no pictures of its own: the window grows in and shrinks out with it.
void WindowTransitionController::Scale(float from, float to) {
    // The starting scale is set at once; the tween then lasts as long as the state.
    transform().localScale = {from, from, 1};
    world().tweens().Scale(transform(), {to, to, 1}, kTransitionSeconds).SetOwner(gameObject());
}

} // namespace dc

namespace dc {

void HideWindow(GameObject& window) {
    if (auto* transition = window.GetComponent<WindowTransitionController>())
        transition->HideScreen();
    else
        window.SetActive(false);
}

} // namespace dc
