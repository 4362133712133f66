#pragma once

#include "engine/core/Component.h"

namespace dc {

class GameObject;

// Sits on the dice's rolling animation and hands its end to the dice.
class DiceController2 final : public Component {
public:
    static constexpr const char* kRollState = "RollDiceAnimation";

    // Adds the roll state to the element's Animator (creating one if needed) and listens for its end.
    void Awake() override;
    void FinishAnim();

    GameObject* mainDice = nullptr; // carries the GameDiceController
    float rollAnimationLength = 0.5f;
};

} // namespace dc
