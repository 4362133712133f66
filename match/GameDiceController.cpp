/*
 * Takes one seat's dice from opening to the shown face. EnableShot either unlocks the button or
 * hands the turn to the computer seat. RollDice draws a value and RollDiceBot is given one, and
 * both pass it to RollDiceStart, which keeps it in steps while the animation plays. The
 * animation's end calls SetDiceValue, which shows the face, restarts the timer, records the roll
 * and, where this device picks the move, highlights the pawns.
 */
#include "match/GameDiceController.h"

#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/ui/Audio.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "match/DiceController2.h"
#include "match/GameManager.h"
#include "match/IMatchScreen.h"
#include "match/IMiniGame.h"
#include "match/LudoGameController.h"
#include "match/MatchRecorder.h"
#include "match/PlayerObject.h"
#include "match/RelayPayload.h"
#include "platform/vibration/Vibration.h"

#include <string>

namespace dc {
namespace {

void Show(GameObject* element, bool visible) {
    if (element) element->SetActive(visible);
}

} // namespace

void GameDiceController::Start() {
    button = gameObject().GetComponent<Button>();
    if (LudoController) controller = LudoController->GetComponent<LudoGameController>();
    // The dice starts locked, and EnableShot unlocks it when the turn comes.
    if (button) button->interactable = false;
}

// Finds the seat by comparing dice object addresses. Gives -1 when no seat holds this dice.
int GameDiceController::SeatIndex() const {
    const auto& seats = GameManager::Instance().playerObjects;
    for (size_t seat = 0; seat < seats.size(); ++seat)
        if (seats[seat]->dice == &gameObject()) return int(seat);
    return -1;
}

void GameDiceController::RollDice() {
    if (!isMyDice) return;
    IMatchScreen* screen = controller->screen();
    controller->nextShotPossible = false;
    // The timer rests during the animation, and SetDiceValue restarts it once the face is visible.
    if (screen) screen->PauseTimers();
    // Locked before the value is drawn, so a second tap cannot roll again in the same turn.
    if (button) button->interactable = false;
    Debug::Log("Roll Dice");
    Show(arrowObject, false);
    // The upper bound is exclusive, giving 1 to 6.
    steps = world().random().Range(1, 7);
    RollDiceStart(steps);
    const int seat = screen ? screen->GetCurrentPlayerIndex() : SeatIndex();
    // Sent as the animation starts, not when it ends, so other devices need not wait for this one.
    // A 5 rolled by seat 2 travels as "5;2".
    RaisePayload(*GameManager::Instance().matchRelay, DiceRollPayload{steps, seat});
    Debug::Log("Value: ", steps);
}

void GameDiceController::RollDiceStart(int value) {
    if (auto* rollSound = gameObject().GetComponent<AudioSource>()) rollSound->Play();
    // Stored before the animation plays, because SetDiceValue takes no argument and reads the
    // value from here.
    steps = value;
    Show(diceValueObject, false);
    Show(diceAnim, true);
    if (Animator* animator = diceAnim ? diceAnim->GetComponent<Animator>() : nullptr)
        animator->Play(DiceController2::kRollState);
}

// Nothing is sent to the relay here, unlike in RollDice, as every device reads the computer seats'
// values from the shared sequences.
void GameDiceController::RollDiceBot(int value) {
    controller->nextShotPossible = false;
    if (IMatchScreen* screen = controller->screen()) screen->PauseTimers();
    Debug::Log("Roll Dice bot");
    steps = value;
    RollDiceStart(value);
}

void GameDiceController::SetDiceValue() {
    Debug::Log("Set dice value called");
    // Face v is sprite v - 1. A value outside 1 to 6 leaves the previous sprite in place instead
    // of indexing past the array.
    if (diceValueObject && steps >= 1 && steps <= 6)
        if (auto* face = diceValueObject->GetComponent<Image>())
            face->sprite = diceValueSprites[size_t(steps - 1)];
    Show(diceValueObject, true);
    Show(diceAnim, false);
    IMatchScreen* screen = controller->screen();
    if (screen) screen->restartTimer();
    MatchRecorder::Instance().Roll(SeatIndex(), steps);
    const auto& onTurn = GameManager::Instance().currentPlayer;
    // Pawns are offered for the local player's dice or while a computer seat is on turn. A remote
    // player's roll is just shown and recorded.
    if (isMyDice || (onTurn && onTurn->isBot)) controller->HighlightPawnsToMove(player, steps);
}

void GameDiceController::EnableShot() {
    GameManager& game = GameManager::Instance();
    // A computer seat returns early: its turn starts through BotTurn, and the button, arrow, sound
    // and vibration are left alone.
    if (game.currentPlayer && game.currentPlayer->isBot) {
        if (game.miniGame) game.miniGame->BotTurn(false);
        Show(notInteractable, false);
        return;
    }
    // "EnableVibrations" stores 0 for on, its default.
    if (world().prefs().GetInt("EnableVibrations", 0) == 0) {
        Debug::Log("Vibrate");
        Vibration::Of(world()).Vibrate(world());
    } else
        Debug::Log("Vibrations OFF");
    if (IMatchScreen* screen = controller->screen()) screen->PlayMyTurnSound();
    Show(notInteractable, false);
    if (button) button->interactable = true;
    Show(arrowObject, true);
}

// The reverse of EnableShot for a human player: the shadow returns, and the button and arrow go.
void GameDiceController::DisableShot() {
    Show(notInteractable, true);
    if (button) button->interactable = false;
    Show(arrowObject, false);
}

// Changes the shadow alone. The button keeps its state, so this does not lock the dice.
void GameDiceController::EnableDiceShadow() {
    Show(notInteractable, true);
}

void GameDiceController::DisableDiceShadow() {
    Show(notInteractable, false);
}

} // namespace dc
