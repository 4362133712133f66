#pragma once

#include "engine/core/Math.h"

namespace dc {

class GameObject;
class Selectable;
class World;

// The topmost active object with an enabled raycast-target Graphic under
// `point` (canvas units, origin at the top-left, y down), or nullptr.
GameObject* HitTest(World& world, Vector2 point);
// The element a press on `object` reaches: the nearest Selectable on it or
// its ancestors, as Unity's event system bubbles clicks.
Selectable* PressTarget(GameObject& object);
// A click at `point`: the hit object's press target gets it if it is
// interactable. Anything on top (a panel, a dimmer) takes the click instead.
// True when an element was pressed.
bool ClickAt(World& world, Vector2 point);

} // namespace dc
