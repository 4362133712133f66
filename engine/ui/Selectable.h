#pragma once

#include "engine/core/Component.h"

namespace dc {

// An element the player can press. Clicks reach it only while it is
// interactable and active.
class Selectable : public Component {
public:
    bool interactable = true;
    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
    // A press that reached this element (by hit testing or by path).
    virtual void Press() = 0;
};

} // namespace dc
