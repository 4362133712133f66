/*
 * Moves a list's content within the range by which it exceeds the view, and tells listeners when
 * the position has changed. SetVerticalNormalizedPosition goes through Scroll too, so clamping and
 * notification happen in one place.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/GameObject.h"

#include <algorithm>

namespace dc {

namespace {
Vector2 ViewSize(const ScrollRect& scroll) {
    return scroll.viewport ? scroll.viewport->transform().size() : scroll.transform().size();
}
} // namespace

float ScrollRect::maxScrollY() const {
    if (!content) return 0;
    return std::max(0.0f, content->transform().size().y - ViewSize(*this).y);
}

float ScrollRect::maxScrollX() const {
    if (!content) return 0;
    return std::max(0.0f, content->transform().size().x - ViewSize(*this).x);
}

void ScrollRect::Scroll(Vector2 delta) {
    if (!content) return;
    Vector2& position = content->transform().anchoredPosition;
    Vector2 before = position;
    if (vertical) position.y = std::clamp(position.y + delta.y, 0.0f, maxScrollY());
    // Content moves left to show what is further right, so x runs from -maxScrollX() to 0 and the
    // delta is subtracted.
    if (horizontal) position.x = std::clamp(position.x - delta.x, -maxScrollX(), 0.0f);
    if (!(position == before)) onValueChanged.Invoke(position);
}

float ScrollRect::verticalNormalizedPosition() const {
    float range = maxScrollY();
    // Content that fits has no range to divide by and counts as at the top.
    if (!content || range <= 0) return 1;
    return 1 - content->transform().anchoredPosition.y / range;
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    if (!content) return;
    float target = (1 - std::clamp(value, 0.0f, 1.0f)) * maxScrollY();
    Scroll({0, target - content->transform().anchoredPosition.y});
}

} // namespace dc
