#pragma once

#include "engine/core/Component.h"

#include <vector>

namespace dc {

class LudoPawnController;

// One square of the board: an invisible anchor that knows which pawns stand on it.
class LudoPathObjectController final : public Component {
public:
    void Start() override; // hides the square's own picture

    void AddPawn(LudoPawnController* pawn);
    // Removes the first occurrence, if present.
    void RemovePawn(LudoPawnController* pawn);

    std::vector<LudoPawnController*> pawns; // in order of arrival
    bool isProtectedPlace = false;
};

} // namespace dc
