#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace dc {

// Something drawn in the object's rectangle. With raycastTarget it catches
// clicks (and blocks those behind it).
class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;
};

} // namespace dc
