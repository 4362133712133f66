/*
 * Keeps sparkles out of step with one another: Start hides the image, and a randomly delayed call
 * shows and animates it. Either component may be absent.
 */
#include "menu/MenuEffect.h"

#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"

namespace dc {

void MenuEffect::Start() {
    image_ = gameObject().GetComponent<Image>();
    animator_ = gameObject().GetComponent<Animator>();
    if (image_) image_->SetEnabled(false);
    Invoke("Twinkle", world().random().Range(0.0f, 1.0f), [this] {
        if (image_) image_->SetEnabled(true);
        if (!animator_) return;
        // Between a tenth and three tenths of normal speed.
        animator_->speed = world().random().Range(0.1f, 0.3f);
        animator_->Play(kState);
    });
}

} // namespace dc
