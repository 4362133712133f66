/*
 * Turns pointer events into clicks and list scrolling. Down records the press, Move decides
 * whether it has become a drag, and Up clicks only if it has not, so the three share the press
 * state and rely on that order. Wheel uses none of that state.
 */
#include "engine/ui/PointerInput.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

#include <cmath>

namespace dc {

ScrollRect* ScrollTargetAt(World& world, Vector2 point) {
    for (GameObject* o = HitTest(world, point); o; o = o->parent())
        if (auto* scroll = o->GetComponent<ScrollRect>(); scroll && scroll->isActiveAndEnabled())
            return scroll;
    return nullptr;
}

void PointerInput::Down(Vector2 point) {
    GameObject* hit = HitTest(world_, point);
    pressed_ = hit ? PressTarget(*hit) : nullptr;
    down_ = true;
    dragging_ = false;
    start_ = last_ = point;
}

void PointerInput::Move(Vector2 point) {
    if (!down_) return;
    if (!dragging_) {
        const Vector2 moved = point - start_;
        // A move of exactly 10 units is still a tap. last_ stays at the press point until the
        // threshold is passed, so the first drag step covers the whole way: pressed at y 150 and
        // moved to 100, it scrolls by 50.
        if (std::hypot(moved.x, moved.y) <= kDragThreshold) return;
        dragging_ = ScrollTargetAt(world_, start_) != nullptr;
        if (!dragging_) return;
    }
    // The list under the press point (its viewport stays put while the content moves) follows
    // the pointer: moving up shows what is further down.
    World::Scope scope(world_);
    if (ScrollRect* scroll = ScrollTargetAt(world_, start_)) scroll->Scroll(last_ - point);
    last_ = point;
}

void PointerInput::Up(Vector2 point) {
    if (down_ && !dragging_ && pressed_) {
        GameObject* hit = HitTest(world_, point);
        if (hit && PressTarget(*hit) == pressed_) ClickAt(world_, point);
    }
    down_ = dragging_ = false;
    pressed_ = nullptr;
}

void PointerInput::Wheel(Vector2 point, Vector2 notches) {
    World::Scope scope(world_);
    if (ScrollRect* scroll = ScrollTargetAt(world_, point))
        scroll->Scroll({notches.x * kWheelStep, -notches.y * kWheelStep});
}

} // namespace dc
