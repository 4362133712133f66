#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace dc {

class GameObject;

// A scroll list: `content` (usually with a layout group that fits it) moves
// inside `viewport` (which should carry a RectMask2D). Content is expected
// to be anchored at the viewport's top.
class ScrollRect : public Component {
public:
    GameObject* content = nullptr;
    GameObject* viewport = nullptr;
    bool vertical = true;
    bool horizontal = false;
    Event<Vector2> onValueChanged;

    // Moves the content by `delta` canvas units (y down: positive shows
    // what is further down), kept within the content's extent.
    void Scroll(Vector2 delta);
    // 1 at the top, 0 at the bottom (Unity's convention).
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float position);

private:
    float maxScrollY() const;
    float maxScrollX() const;
};

} // namespace dc
