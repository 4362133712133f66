#pragma once

#include "engine/core/Component.h"

#include <utility>
#include <vector>

namespace dc {

class Button;
class GameDiceController;
class GameManager;
class LudoPawnController;

// Plays the local seat without a person: rolls as soon as the local dice is open, and taps one
// of the highlighted pawns by its policy. For headless runs (the simulator, development entry).
class PolicyPlayer final : public Component {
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
    // The local seat's dice and pawns, found once the match screen has bound the seats: Update
    // runs every frame.
    bool FindLocalSeat();
    LudoPawnController* Choose();

    const GameManager* game_ = nullptr;
    GameDiceController* dice_ = nullptr;
    std::vector<std::pair<LudoPawnController*, Button*>> pawns_;
    std::vector<LudoPawnController*> offered_; // the highlighted pawns, kept between rolls
};

} // namespace dc
