/*
 * Assembles the whole board as a tree of elements and returns direct pointers to its parts. The
 * order of construction matters: the board element and all squares exist before the slots are
 * filled, and each slot's dice exists before its pawns, because later parts store pointers to
 * earlier ones. The half-filled LudoBoard is handed to the helpers for that purpose. Positions
 * come from the placement callbacks, so the layout rules stay apart from the drawing coordinates.
 */
#include "match/LudoBoardBuilder.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "match/DiceController2.h"
#include "match/GameDiceController.h"
#include "match/LudoGameController.h"
#include "match/LudoPathObjectController.h"
#include "match/LudoPawnController.h"

#include <string>

namespace dc {
namespace {

GameObject& Child(const std::string& name, GameObject& parent) {
    return GameObject::Create(name, &parent);
}

// Reads board.board, so the board element must already exist. The dice itself hangs under
// `parent`, which may be a different element.
GameObject& BuildDice(int slot, GameObject& parent, LudoBoard& board) {
    GameObject& element = Child("Dice" + std::to_string(slot), parent);
    element.AddComponent<Button>();
    auto& dice = element.AddComponent<GameDiceController>();
    dice.isMyDice = slot == 0;
    dice.LudoController = board.board;
    dice.arrowObject = &Child("Arrow", element);
    dice.diceValueObject = &Child("Value", element);
    dice.diceValueObject->AddComponent<Image>();
    dice.diceAnim = &Child("Anim", element);
    // The animation child gets a link back to the dice element, and it starts hidden like the
    // arrow.
    dice.diceAnim->AddComponent<DiceController2>().mainDice = &element;
    dice.diceAnim->SetActive(false);
    dice.notInteractable = &Child("Shade", element);
    dice.arrowObject->SetActive(false);
    return element;
}

// Needs board.squares complete and board.dice filled for this slot, because both are copied into
// the pawn as pointers here; a null copied now would not be corrected later.
GameObject& BuildPawn(int slot, int pawnIndex, LudoBoard& board, const LudoBoardPlacement& placement) {
    GameObject& element =
        Child("Pawn" + std::to_string(slot) + "_" + std::to_string(pawnIndex), *board.board);
    element.AddComponent<Button>();
    auto& pawn = element.AddComponent<LudoPawnController>();
    pawn.index = pawnIndex;
    pawn.ludoController = board.controller;
    pawn.dice = board.dice[size_t(slot)];
    pawn.pawnTop = &Child("PawnTop", element);
    pawn.pawnTopMultiple = &Child("PawnTopMultiple", element);
    pawn.pawnTopMultiple->SetActive(false);
    pawn.highlight = &Child("Highlight", element);
    pawn.highlight->SetActive(false);
    // Translates the slot's own path entries into the shared squares. Pawns of different slots can
    // therefore hold the same square controller, and entry 0 is the first square of this slot's
    // path, not square 0 of the board.
    for (int entry = 0; entry < board::kPathLength; ++entry)
        pawn.path.push_back(board.squares[size_t(board::PathSquare(slot, entry))]);
    element.transform().anchoredPosition = placement.yardPosition(slot, pawnIndex);
    return element;
}

} // namespace

LudoBoard BuildLudoBoard(GameObject& parent, GameObject& diceParent, const LudoBoardPlacement& placement) {
    LudoBoard board;
    board.board = &Child(LudoGameController::kElementName, parent);
    board.controller = &board.board->AddComponent<LudoGameController>();
    for (int square = 0; square < board::kSquareCount; ++square) {
        GameObject& element = Child("Square" + std::to_string(square), *board.board);
        element.transform().anchoredPosition = placement.squarePosition(square);
        auto& controller = element.AddComponent<LudoPathObjectController>();
        controller.isProtectedPlace = board::IsProtectedSquare(square);
        controller.squareNumber = square;
        board.squares[size_t(square)] = &controller;
    }
    // Indexed by slot, so slot 0 fills Pawns1 and slot 3 fills Pawns4. The table has to keep as
    // many entries as board::kSlots.
    std::vector<GameObject*>* groups[] = {&board.controller->Pawns1, &board.controller->Pawns2,
                                          &board.controller->Pawns3, &board.controller->Pawns4};
    for (int slot = 0; slot < board::kSlots; ++slot) {
        board.dice[size_t(slot)] = &BuildDice(slot, diceParent, board);
        // Appending in slot order puts slot 0's dice at entry 0, which the controller treats as
        // the local player's.
        board.controller->dice.push_back(board.dice[size_t(slot)]);
        GameObject& lock = Child("HomeLock" + std::to_string(slot), *board.board);
        lock.SetActive(false);
        board.homeLocks[size_t(slot)] = &lock;
        for (int pawn = 0; pawn < 4; ++pawn) {
            board.pawns[size_t(slot)][size_t(pawn)] = &BuildPawn(slot, pawn, board, placement);
            groups[slot]->push_back(board.pawns[size_t(slot)][size_t(pawn)]);
        }
    }
    return board;
}

} // namespace dc
