#pragma once

#include "engine/core/Component.h"

namespace dc {

// The long-lived dialog holder: the first instance of a world survives scene loads, a later one
// destroys its own object.
class DialogGUIController : public Component {
public:
    static DialogGUIController* instance();

    void Awake() override;
    void OnDestroy() override;
};

} // namespace dc
