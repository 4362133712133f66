#pragma once

#include "engine/core/Component.h"
#include "engine/core/RectTransform.h"

#include <functional>

namespace dc {

class World;

// Marks a root of drawing; roots with a higher sortingOrder are drawn later
// (on top). Everything is laid out on the 720 x 1280 reference canvas.
class Canvas : public Component {
public:
    int sortingOrder = 0;
};

// Visits the active objects in drawing order: roots by Canvas sortingOrder
// (scene roots before persistent ones when equal), each depth-first with
// later siblings on top. `clip` is the area the object may draw and be hit
// in (RectMask2D ancestors), in canvas units (top-left origin, y down).
void ForEachDrawn(World& world, const std::function<void(GameObject&, const Rect& clip)>& visit);

} // namespace dc
