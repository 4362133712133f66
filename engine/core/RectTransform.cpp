/*
 * Works out where a rectangle lies by walking up to the root and placing each level inside its
 * parent. Place returns both the rectangle in unscaled units and the mapping to the canvas, and
 * the size, scale and canvas queries read from that. Nothing is cached, so changed fields count at
 * once, and each query costs one step per ancestor.
 */
#include "engine/core/RectTransform.h"

#include "engine/core/GameObject.h"

namespace dc {

// Positions are in y-up units; `scale` and `offset` map this object's units
// to the canvas (y up, origin at the bottom-left).
struct RectTransform::Placement {
    // The defaults describe the whole canvas, which serves as the parent of a root object.
    float left = 0;
    float bottom = 0;
    float width = kCanvasWidth;
    float height = kCanvasHeight;
    Vector2 scale{1, 1};
    Vector2 offset{0, 0};
};

RectTransform::Placement RectTransform::Place() const {
    Placement parent;
    if (GameObject* p = owner_->parent()) parent = p->transform().Place();
    Placement self;
    float minX = parent.left + anchorMin.x * parent.width;
    float minY = parent.bottom + anchorMin.y * parent.height;
    float maxX = parent.left + anchorMax.x * parent.width;
    float maxY = parent.bottom + anchorMax.y * parent.height;
    // With both anchors at one point the span is zero and sizeDelta is the size itself; with
    // stretched anchors it is added to the span, so -40 on a 720 wide parent gives 680.
    self.width = maxX - minX + sizeDelta.x;
    self.height = maxY - minY + sizeDelta.y;
    // The pivot also picks the reference point between the anchors. A default root object has
    // pivotX 360 and width 100, so its left edge is at 310.
    float pivotX = minX + (maxX - minX) * pivot.x + anchoredPosition.x;
    float pivotY = minY + (maxY - minY) * pivot.y + anchoredPosition.y;
    self.left = pivotX - self.width * pivot.x;
    self.bottom = pivotY - self.height * pivot.y;
    // This object's units are the parent's, scaled about the pivot.
    self.scale = {parent.scale.x * localScale.x, parent.scale.y * localScale.y};
    // Keeps the pivot in place while scaling. With pivotX 360 and scale 2 under the canvas, the
    // offset is -360: 360 maps to itself and the edges 310 and 410 to 260 and 460.
    self.offset = {parent.offset.x + parent.scale.x * pivotX * (1 - localScale.x),
                   parent.offset.y + parent.scale.y * pivotY * (1 - localScale.y)};
    return self;
}

Vector2 RectTransform::size() const {
    Placement p = Place();
    return {p.width, p.height};
}

Rect RectTransform::canvasRect() const {
    Placement p = Place();
    float x0 = p.offset.x + p.scale.x * p.left;
    float x1 = p.offset.x + p.scale.x * (p.left + p.width);
    float y0 = p.offset.y + p.scale.y * p.bottom;
    float y1 = p.offset.y + p.scale.y * (p.bottom + p.height);
    // A negative scale swaps the edges, so they are sorted to keep width and height from going
    // negative.
    float left = std::min(x0, x1);
    float right = std::max(x0, x1);
    float bottom = std::min(y0, y1);
    float top = std::max(y0, y1);
    // Flips y: a top edge at 690 above the canvas bottom becomes y = 590 from its top.
    return {left, kCanvasHeight - top, right - left, top - bottom};
}

GameObject* RectTransform::Find(std::string_view path) const {
    return owner_->FindChild(path);
}

Vector2 RectTransform::lossyScale() const {
    return Place().scale;
}

void RectTransform::StretchToParent() {
    // The pivot and localScale stay as they are, so a scale other than 1 still draws the object
    // larger or smaller than its parent.
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
}

} // namespace dc
