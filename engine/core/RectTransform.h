#pragma once

#include "engine/core/Math.h"

#include <string_view>

namespace dc {

class GameObject;

inline constexpr float kCanvasWidth = 720;
inline constexpr float kCanvasHeight = 1280;

// Unity's rect transform: the rectangle is placed inside the parent's one
// (the 720 x 1280 canvas for root objects) by anchors, with y pointing up;
// anchoredPosition is the pivot's offset from the anchor reference point.
class RectTransform {
public:
    explicit RectTransform(GameObject& owner) : owner_(&owner) {}

    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector3 localScale{1, 1, 1};
    float rotationZ = 0; // degrees, counter-clockwise

    GameObject& gameObject() const { return *owner_; }
    // The descendant at "A/B", active or not; nullptr if none.
    GameObject* Find(std::string_view path) const;

    // The rectangle's size in its own units (before scaling).
    Vector2 size() const;
    // The rectangle on the canvas as drawn (scales applied, rotation not),
    // in canvas units with the origin at the top-left and y down.
    Rect canvasRect() const;
    // The product of the scales up the hierarchy.
    Vector2 lossyScale() const;
    // Stretches to fill the parent with no margins.
    void StretchToParent();

private:
    struct Placement; // rectangle and mapping to the canvas, computed up the tree
    Placement Place() const;
    GameObject* owner_;
};

} // namespace dc
