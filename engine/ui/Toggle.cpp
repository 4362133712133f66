/*
 * Keeps a toggle's state and its graphic in step, notifying listeners only when SetIsOn changes
 * the state.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/GameObject.h"

namespace dc {

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    if (graphic) graphic->SetActive(on);
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

} // namespace dc
