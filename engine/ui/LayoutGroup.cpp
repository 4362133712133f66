/*
 * Computes positions and sizes for a group's active children and can resize the group to fit them.
 * Stack lays out a row or a column and GridLayoutGroup::Rebuild a grid; both put each child in
 * place through Place, which turns top-left, y-down coordinates into anchored ones.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/GameObject.h"

#include <algorithm>
#include <cmath>

namespace dc {

void LayoutGroup::Place(GameObject& child, float x, float y, Vector2 size) {
    RectTransform& t = child.transform();
    t.anchorMin = t.anchorMax = {0, 1};
    t.sizeDelta = size;
    // The anchored position is that of the pivot, with y up: a 100 x 50 child at (10, 20) with a
    // centred pivot gets (60, -45).
    t.anchoredPosition = {x + size.x * t.pivot.x, -(y + size.y * (1 - t.pivot.y))};
}

void LayoutGroup::Stack(bool horizontal, bool stretch) {
    Vector2 area = transform().size();
    float across = horizontal ? area.y - padding.top - padding.bottom : area.x - padding.left - padding.right;
    float gap = horizontal ? spacing.x : spacing.y;
    float along = horizontal ? padding.left : padding.top;
    for (auto& child : gameObject().children()) {
        if (!child->activeSelf()) continue;
        // sizeDelta equals the size only when both anchors coincide, as Place leaves them.
        Vector2 size = child->transform().sizeDelta;
        if (stretch) (horizontal ? size.y : size.x) = across;
        if (horizontal) {
            Place(*child, along, padding.top, size);
        } else {
            Place(*child, padding.left, along, size);
        }
        along += (horizontal ? size.x : size.y) + gap;
    }
    if (!fitContent) return;
    // The loop adds a gap after the last child too, so one is taken off: left padding 5, two
    // children of 100, gap 10 and right padding 5 give 225 - 10 + 5 = 220. The clamp covers a
    // group with no active children and a gap larger than its padding.
    float end = std::max(0.0f, along - gap) + (horizontal ? padding.right : padding.bottom);
    if (horizontal) {
        // Adding the difference instead of assigning the size also works with stretched anchors,
        // where sizeDelta is relative to the parent.
        transform().sizeDelta.x += end - area.x;
    } else {
        transform().sizeDelta.y += end - area.y;
    }
}

void GridLayoutGroup::Rebuild() {
    Vector2 area = transform().size();
    int active = 0;
    for (auto& child : gameObject().children())
        active += child->activeSelf() ? 1 : 0;
    int columns = 1;
    float usable = area.x - padding.left - padding.right;
    switch (constraint) {
    case Constraint::FixedColumnCount:
        columns = std::max(1, constraintCount);
        break;
    case Constraint::FixedRowCount:
        // Rounds up, so 7 children in 3 rows need 3 columns.
        columns = std::max(1, (active + std::max(1, constraintCount) - 1) / std::max(1, constraintCount));
        break;
    case Constraint::Flexible:
        // n columns have only n - 1 gaps, so one gap is added before dividing: 320 wide with cells
        // of 100 and gaps of 10 gives 330 / 110 = 3.
        columns = std::max(1, static_cast<int>(std::floor((usable + spacing.x) / (cellSize.x + spacing.x))));
        break;
    }
    // Counts active children only, so hidden ones leave no empty cell.
    int index = 0;
    for (auto& child : gameObject().children()) {
        if (!child->activeSelf()) continue;
        int column = index % columns;
        int row = index / columns;
        Place(*child, padding.left + column * (cellSize.x + spacing.x),
              padding.top + row * (cellSize.y + spacing.y), cellSize);
        ++index;
    }
    if (fitContent) {
        // Rounds up to include a partly filled last row; with no active children it is 0, and the
        // clamp below keeps the gap count from going negative.
        int rows = (active + columns - 1) / columns;
        float height = padding.top + padding.bottom + rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
        transform().sizeDelta.y += height - area.y;
    }
}

} // namespace dc
