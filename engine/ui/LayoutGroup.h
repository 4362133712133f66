#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace dc {

struct Padding {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;
};

// Places the active children of its object, from the top-left, every frame
// (in LateUpdate) or when Rebuild is called. Children get top-left anchors.
class LayoutGroup : public Component {
public:
    Padding padding;
    Vector2 spacing;
    // Grow or shrink the object itself along the layout's direction to fit
    // its children (what a scroll list's content needs).
    bool fitContent = false;

    virtual void Rebuild() = 0;
    void LateUpdate() override { Rebuild(); }

protected:
    // Puts `child` with its top-left corner at (x, y) below the parent's
    // top-left corner (y down), sized `size`.
    static void Place(GameObject& child, float x, float y, Vector2 size);
    // Children one after the other along x (horizontal) or y; with
    // `stretch` they all get the group's size across.
    void Stack(bool horizontal, bool stretch);
};

class HorizontalLayoutGroup : public LayoutGroup {
public:
    // Children keep their own sizes; with childControlSize they all get the
    // row's height.
    bool childControlHeight = false;
    void Rebuild() override { Stack(true, childControlHeight); }
};

class VerticalLayoutGroup : public LayoutGroup {
public:
    bool childControlWidth = false;
    void Rebuild() override { Stack(false, childControlWidth); }
};

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
    Vector2 cellSize{100, 100};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;
    void Rebuild() override;
};

} // namespace dc
