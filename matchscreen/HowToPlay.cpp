/*
 * Builds the help text for a game mode and puts it into the window. Title and Rules depend on
 * their argument alone, while Show reads the mode from the game manager at each opening, so the
 * text follows the current match. In both switches a mode without its own case gets the Classic
 * text.
 */
#include "matchscreen/HowToPlay.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"

namespace dc {
namespace {

constexpr const char* kBasics =
    "Tap your dice to roll. A six brings a pawn out of its yard onto your start square and gives "
    "you another roll; three sixes in a row end your turn. Pawns walk clockwise round the board, "
    "then up your own coloured column to the middle; home needs the exact count.\n\n"
    "Land on an opponent's pawn to send it back to its yard. Pawns on the start squares and the "
    "stars are safe.";

// Added for Master and Quick; the Classic text leaves the lock out.
constexpr const char* kLockedHome =
    "Your home column is locked (the padlock) until you have captured an opponent's pawn.";

} // namespace

std::string HowToPlay::Title(MyGameMode mode) {
    switch (mode) {
    case MyGameMode::Master:
        return "How to play: Master";
    case MyGameMode::Quick:
        return "How to play: Quick";
    default:
        return "How to play: Classic";
    }
}

std::string HowToPlay::Rules(MyGameMode mode) {
    // A std::string, because the joins below need one operand that is not a plain character
    // pointer.
    const std::string basics = kBasics;
    switch (mode) {
    case MyGameMode::Master:
        return basics + "\n\n" + kLockedHome +
               "\n\nTwo of your pawns on one square form a joint: it moves only on an even roll, half as "
               "far (2, 4 or 6 move it 1, 2 or 3 squares), and no pawn can pass it. Only a joint can "
               "capture a joint.\n\nBring all four pawns home first to win.";
    case MyGameMode::Quick:
        return basics + "\n\n" + kLockedHome +
               "\n\nOne pawn home is enough: the first player to bring a pawn home wins, and the others "
               "play on for the places left.";
    default:
        return basics + "\n\nBring all four pawns home first to win.";
    }
}

void HowToPlay::Show() {
    const MyGameMode mode = GameManager::Instance().mode;
    // Each part is optional, and the texts are set before the window opens so that it never shows
    // the previous mode's rules.
    if (title) title->text = Title(mode);
    if (body) body->text = Rules(mode);
    if (window) window->SetActive(true);
}

} // namespace dc
