/*
 * Works out a sprite or scale afresh from the clock on each update, so skipped frames cause no
 * drift. The dice and the pulse use unscaled time, while the bubble follows its animator and has
 * scale 0 when that is not playing.
 */
#include "app/window/Flourishes.h"

#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dc {

void DiceRollFrames::Update() {
    Image* image = gameObject().GetComponent<Image>();
    if (!image || frames.empty()) return;
    double now = world().unscaledNow();
    if (startedAt_ < 0) startedAt_ = now;
    const double shown = (now - startedAt_) * framesPerSecond;
    image->sprite = frames[std::size_t(shown) % frames.size()];
    // Asks for a frame when the picture next changes: at 2.25 frames shown and 24 per second, 0.75
    // / 24, about 0.03 seconds ahead.
    world().RequestFrameIn((std::floor(shown) + 1 - shown) / framesPerSecond);
}

void BubblePop::Update() {
    Animator* animator = gameObject().GetComponent<Animator>();
    float scale = 0;
    if (animator && animator->isPlaying()) {
        constexpr float kOpen = 0.25f, kClose = 0.2f;
        float t = animator->stateTime();
        float left = float(animator->remaining());
        if (t < kOpen) {
            // x runs from -1 to 0, taking the scale from 0 to 1 with an overshoot: x = -0.4 gives
            // about 1.1.
            float x = t / kOpen - 1; // OutBack
            scale = 1 + 2.7f * x * x * x + 1.7f * x * x;
        } else {
            scale = std::clamp(left / kClose, 0.0f, 1.0f);
        }
        // Open, it stands still until it starts closing.
        const float timeScale = world().time().timeScale;
        // Remaining time is scaled, so it is divided by the time scale: 1.2 left at half speed
        // waits 2 seconds. The zero check prevents a division by zero while paused.
        if (left > kClose && timeScale > 0)
            world().RequestFrameIn(t < kOpen ? 0 : (left - kClose) / timeScale);
    }
    transform().localScale = {scale, scale, 1};
}

void Pulse::Update() {
    float phase = float(world().unscaledNow()) * perSecond * 2 * std::numbers::pi_v<float>;
    float scale = 1 + amplitude * std::sin(phase);
    transform().localScale = {scale, scale, 1};
}

} // namespace dc
