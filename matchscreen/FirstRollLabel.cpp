/*
 * Checks the face on each update and deactivates its own object once the sprite changes.
 */
#include "matchscreen/FirstRollLabel.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"

namespace dc {

void FirstRollLabel::Update() {
    if (face && face->sprite != blank) gameObject().SetActive(false);
}

} // namespace dc
