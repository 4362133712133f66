#pragma once

#include "engine/core/Math.h"
#include "match/BoardLayout.h"

#include <array>
#include <functional>

namespace dc {

class GameObject;
class LudoGameController;
class LudoPathObjectController;

// Where the builder places things, in the board element's own coordinates.
struct LudoBoardPlacement {
    std::function<Vector2(int square)> squarePosition = [](int) { return Vector2{}; };
    std::function<Vector2(int slot, int pawn)> yardPosition = [](int, int) { return Vector2{}; };
};

// The board's elements by slot, for the scene to dress (pictures, colours) and to bind to seats.
struct LudoBoard {
    GameObject* board = nullptr; // "GameSpecific", carries the LudoGameController
    LudoGameController* controller = nullptr;
    std::array<LudoPathObjectController*, board::kSquareCount> squares{};
    // Pawn j of slot s is "Pawn<s>_<j>" with children "PawnTop", "PawnTopMultiple", "Highlight"
    // and a Button; its path is slot s's path of the board layout.
    std::array<std::array<GameObject*, 4>, board::kSlots> pawns{};
    // Each slot's dice, "Dice<s>": a Button, children "Arrow", "Value" (Image), "Anim" (Animator
    // with DiceController2) and "Shade". Slot 0's dice is the local player's.
    std::array<GameObject*, board::kSlots> dice{};
    std::array<GameObject*, board::kSlots> homeLocks{}; // "HomeLock<s>", hidden
};

// Builds the board of the match scene under `parent`: the 76 squares (protected ones marked), the
// four pawns of every slot with their paths, the dice, the home lock markers and the board
// controller. Pawns of slot s go to the controller's Pawns<s+1>, dice to its `dice` in slot order.
// The dice are created under `diceParent` (the seat panels may move them later).
LudoBoard BuildLudoBoard(GameObject& parent, GameObject& diceParent, const LudoBoardPlacement& placement);

} // namespace dc
