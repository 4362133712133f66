#pragma once

#include "engine/core/Component.h"

#include <vector>

namespace dc {

class GameObject;

// On a movable pawn's marker: while the marker shows, the pawn's figures stand a little higher,
// so the pawns a player may choose stand out from the rest.
class RaiseWhileShown final : public Component {
public:
    void OnEnable() override { Lift(true); }
    void OnDisable() override { Lift(false); }

    std::vector<GameObject*> figures;
    float height = 0;

private:
    void Lift(bool up);
    bool raised_ = false;
};

} // namespace dc
