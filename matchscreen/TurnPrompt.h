#pragma once

#include "engine/core/Component.h"

#include <vector>

namespace dc {

class GameManager;
class GameObject;
class LudoPawnController;
class PlayerObject;
class Text;

// Tells the local player that the game waits for them: "Your turn" while their seat is on
// turn (also after an offline timer ran out: the turn is still theirs), "Choose a pawn" while
// more than one of their pawns may move.
class TurnPrompt final : public Component {
public:
    static constexpr const char* kYourTurn = "Your turn";
    static constexpr const char* kChoosePawn = "Choose a pawn";

    void Awake() override;
    void Update() override;

    GameObject* banner = nullptr; // shown while the prompt applies
    Text* label = nullptr;

private:
    // The prompt for the current state, or nullptr when none applies.
    const char* Current();

    // Looked at every frame: the world's game state found once, the label written only when the
    // prompt changes.
    const GameManager* game_ = nullptr;
    const char* shown_ = nullptr;
    const PlayerObject* pawnsOf_ = nullptr; // the seat whose pawns are listed
    std::vector<const LudoPawnController*> pawns_;
};

} // namespace dc
