/*
 * Registers the roll animation and, when it ends, calls SetDiceValue on the dice, which completes
 * the roll that RollDiceStart began by playing the same state.
 */
#include "match/DiceController2.h"

#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "match/GameDiceController.h"

#include <string>

namespace dc {

void DiceController2::Awake() {
    Animator* animator = gameObject().GetComponent<Animator>();
    if (!animator) animator = &gameObject().AddComponent<Animator>();
    animator->AddState(kRollState, rollAnimationLength);
    animator->OnStateEnd([this](const std::string& state) {
        // The listener receives the name of the state that ended, and only the roll may reveal the
        // dice value.
        if (state == kRollState) FinishAnim();
    });
}

void DiceController2::FinishAnim() {
    if (GameDiceController* dice = mainDice ? mainDice->GetComponent<GameDiceController>() : nullptr)
        dice->SetDiceValue();
}

} // namespace dc
