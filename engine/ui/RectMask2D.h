#pragma once

#include "engine/core/Component.h"

namespace dc {

// Children are drawn and hit only inside this object's rectangle.
class RectMask2D : public Component {};

} // namespace dc
