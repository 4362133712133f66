#include "engine/ui/LayoutGroup.h"

#include "engine/core/GameObject.h"

#include <algorithm>
#include <cmath>

namespace dc {

void LayoutGroup::Place(GameObject& child, float x, float y, Vector2 size) {
    RectTransform& t = child.transform();
    t.anchorMin = t.anchorMax = {0, 1};
    t.sizeDelta = size;
    t.anchoredPosition = {x + size.x * t.pivot.x, -(y + size.y * (1 - t.pivot.y))};
}

void HorizontalLayoutGroup::Rebuild() {
    float height = transform().size().y - padding.top - padding.bottom;
    float x = padding.left;
    for (auto& child : gameObject().children()) {
        if (!child->activeSelf()) continue;
        Vector2 size = child->transform().sizeDelta;
        if (childControlHeight) size.y = height;
        Place(*child, x, padding.top, size);
        x += size.x + spacing.x;
    }
    if (fitContent) {
        float width = std::max(0.0f, x - spacing.x) + padding.right;
        transform().sizeDelta.x += width - transform().size().x;
    }
}

void VerticalLayoutGroup::Rebuild() {
    float width = transform().size().x - padding.left - padding.right;
    float y = padding.top;
    for (auto& child : gameObject().children()) {
        if (!child->activeSelf()) continue;
        Vector2 size = child->transform().sizeDelta;
        if (childControlWidth) size.x = width;
        Place(*child, padding.left, y, size);
        y += size.y + spacing.y;
    }
    if (fitContent) {
        float height = std::max(0.0f, y - spacing.y) + padding.bottom;
        transform().sizeDelta.y += height - transform().size().y;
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
        columns = std::max(1, (active + std::max(1, constraintCount) - 1) / std::max(1, constraintCount));
        break;
    case Constraint::Flexible:
        columns = std::max(1, static_cast<int>(std::floor((usable + spacing.x) / (cellSize.x + spacing.x))));
        break;
    }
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
        int rows = (active + columns - 1) / columns;
        float height = padding.top + padding.bottom + rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
        transform().sizeDelta.y += height - area.y;
    }
}

} // namespace dc
