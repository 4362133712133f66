#pragma once

#include "engine/core/Component.h"

namespace dc {

class GameManager;
class LudoPawnController;

// Plays the local seat without a person: rolls as soon as the local dice is open, and taps one
// of the highlighted pawns by its policy. For headless runs (the simulator, development entry).
class PolicyPlayer : public Component {
public:
    enum class Policy {
        Best,   // the highest GetMoveScore, the first one among equals (as a computer seat chooses)
        First,  // the first highlighted pawn in the seat's pawn order
        Random, // any highlighted pawn, drawn from the device's local random source
    };

    explicit PolicyPlayer(Policy policy = Policy::Best) : policy(policy) {}
    void Awake() override;
    void Update() override;

    Policy policy;

private:
    LudoPawnController* Choose();

    const GameManager* game_ = nullptr; // looked up once: Update runs every frame
};

} // namespace dc
