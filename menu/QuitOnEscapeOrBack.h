#pragma once

#include "engine/core/Component.h"

namespace dc {

// The phone's back key (Escape) quits the application from the menu.
class QuitOnEscapeOrBack : public Component {
public:
    void Update() override;
};

} // namespace dc
