#pragma once

#include "engine/core/Math.h"

namespace dc {

class ScrollRect;
class Selectable;
class World;

// One pointer (the mouse, or a finger) on the canvas, read as a phone's event system reads it: a
// release on the element that was pressed is a click, unless the pointer first moved further than
// kDragThreshold over a scroll list; then it drags the list and nothing is clicked. The mouse
// wheel scrolls the list under the pointer. Points are canvas units (origin top-left, y down).
class PointerInput {
public:
    static constexpr float kDragThreshold = 10;
    static constexpr float kWheelStep = 60; // canvas units per notch

    explicit PointerInput(World& world) : world_(world) {}

    void Down(Vector2 point);
    void Move(Vector2 point);
    void Up(Vector2 point);
    // `notches` as the wheel reports them: x to the right, y away from the player (upwards).
    void Wheel(Vector2 point, Vector2 notches);

private:
    World& world_;
    bool down_ = false;
    bool dragging_ = false;
    // Only compared with what is under the release: the element may be gone by then.
    const Selectable* pressed_ = nullptr;
    Vector2 start_;
    Vector2 last_;
};

// The enabled scroll list that holds what is drawn at `point`, or nullptr.
ScrollRect* ScrollTargetAt(World& world, Vector2 point);

} // namespace dc
