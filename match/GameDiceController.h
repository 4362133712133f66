#pragma once

#include "engine/core/Component.h"

#include <array>
#include <memory>

namespace dc {

class Button;
class GameObject;
class LudoGameController;
struct Sprite;

// One seat's dice: the roll (tap, known value or computer seat), the shown face, and opening
// and closing the dice for a roll. The scene binds the dice's Button to RollDice.
class GameDiceController final : public Component {
public:
    void Start() override;

    // The dice's button: the local player's roll (only on the local player's dice).
    void RollDice();
    // Plays the roll of a known value; the value is shown when the animation ends (SetDiceValue).
    void RollDiceStart(int value);
    void RollDiceBot(int value);
    void SetDiceValue();
    // Opens the dice for a roll; for a computer seat on turn this starts its next roll.
    void EnableShot();
    void DisableShot();
    void EnableDiceShadow();
    void DisableDiceShadow();

    std::array<std::shared_ptr<Sprite>, 6> diceValueSprites; // face v is entry v - 1
    GameObject* arrowObject = nullptr;
    GameObject* diceValueObject = nullptr; // carries an Image
    GameObject* diceAnim = nullptr;        // carries an Animator and a DiceController2
    bool isMyDice = false;
    GameObject* LudoController = nullptr;
    LudoGameController* controller = nullptr;
    int player = 1;
    Button* button = nullptr;
    GameObject* notInteractable = nullptr;
    int steps = 0;

private:
    int SeatIndex() const;
};

} // namespace dc
