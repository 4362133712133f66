#pragma once

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace dc {

class GameObject;

// On or off; `graphic` (the check mark) is shown while on.
class Toggle final : public Selectable {
public:
    GameObject* graphic = nullptr;
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void Press() override { SetIsOn(!isOn_); }

private:
    bool isOn_ = true;
};

} // namespace dc
