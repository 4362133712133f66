/*
 * Picks the dice frame from unscaled time since the first update after enabling, so each roll
 * starts at frame 0 and ignores the time scale.
 */
#include "app/window/DiceRollFrames.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"

namespace dc {

void DiceRollFrames::Update() {
    Image* image = gameObject().GetComponent<Image>();
    if (!image || frames.empty()) return;
    double now = world().unscaledNow();
    if (startedAt_ < 0) startedAt_ = now;
    std::size_t frame = std::size_t((now - startedAt_) * framesPerSecond) % frames.size();
    image->sprite = frames[frame];
}

} // namespace dc
