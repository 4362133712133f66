/*
 * Turns a press on the element into a call to the onClick listeners.
 */
#pragma once

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace dc {

class Button final : public Selectable {
public:
    Event<> onClick;
    void Press() override { onClick.Invoke(); }
};

} // namespace dc
