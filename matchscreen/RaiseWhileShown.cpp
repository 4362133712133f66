/*
 * Moves the listed figures by a relative offset, with raised_ keeping a repeated call from
 * shifting them twice.
 */
#include "matchscreen/RaiseWhileShown.h"

#include "engine/core/GameObject.h"

namespace dc {

void RaiseWhileShown::Lift(bool up) {
    if (raised_ == up) return;
    raised_ = up;
    for (GameObject* figure : figures)
        if (figure) figure->transform().anchoredPosition.y += up ? height : -height;
}

} // namespace dc
