/*
 * Fills the results window from two seat lists and sizes it to the rows used. The rows start
 * hidden; showWindow then sets the prizes, heads the window with the local player's own place and
 * hands the seats to ShowRow. One row counter runs through both lists, so a finished seat's row is
 * its place minus one.
 */
#include "matchscreen/GameFinishWindowController.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/PlayerObject.h"
#include "matchscreen/GameGUIController.h"

#include <cmath>
#include <string>

namespace dc {

namespace {
void SetActive(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}
} // namespace

void GameFinishWindowController::Start() {
    for (GameObject* row : AvatarsMain)
        SetActive(row, false);
}

void GameFinishWindowController::ShowRow(int row, const PlayerObject& seat) {
    SetActive(AvatarsMain[row], true);
    if (AvatarsImage[row]) AvatarsImage[row]->sprite = seat.avatar;
    if (Names[row]) Names[row]->text = seat.name;
    SetActive(Backgrounds[row], seat.id == GameGUIController::LocalPlayerId());
}

void GameFinishWindowController::showWindow(const std::vector<std::shared_ptr<PlayerObject>>& playersFinished,
                                            const std::vector<std::shared_ptr<PlayerObject>>& otherPlayers,
                                            int firstPlacePrize, int secondPlacePrize) {
    if (secondPlacePrize == 0) SetActive(PrizeMainObjects[1], false);
    if (prizeText[0]) prizeText[0]->text = std::to_string(firstPlacePrize);
    if (prizeText[1]) prizeText[1]->text = std::to_string(secondPlacePrize);
    SetActive(Window, true);

    HeadWithLocalResult(playersFinished);
    int row = 0;
    for (const auto& seat : playersFinished) {
        if (row >= kRows) break;
        ShowRow(row++, *seat);
    }
    for (const auto& seat : otherPlayers) {
        if (row >= kRows) break;
        ShowRow(row, *seat);
        if (row == 1)
            SetActive(PrizeMainObjects[1], false); // a seat that did not finish gets no second prize
        // With two finished and two other seats, rows 2 and 3 lose their pictures; a single other
        // seat keeps its own.
        if (otherPlayers.size() >= 2)
            SetActive(placeIndicators[row], false); // they share the remaining places
        ++row;
    }
    FitToRows(row);
}

std::string GameFinishWindowController::ResultText(int place) {
    if (place == 1) return "You won!";
    static const char* const kSuffixes[] = {"th", "st", "nd", "rd"};
    return std::to_string(place) + (place >= 1 && place <= 3 ? kSuffixes[place] : kSuffixes[0]) + " place";
}

// The place is the list index plus one. If the local player is not among the finished seats, the
// headline stays as it was.
void GameFinishWindowController::HeadWithLocalResult(
    const std::vector<std::shared_ptr<PlayerObject>>& playersFinished) {
    const std::string me = GameGUIController::LocalPlayerId();
    for (std::size_t i = 0; i < playersFinished.size(); ++i) {
        if (playersFinished[i]->id != me) continue;
        if (Headline) Headline->text = ResultText(int(i) + 1);
        world().log().Info("Results: " + ResultText(int(i) + 1));
    }
}

void GameFinishWindowController::FitToRows(int rows) {
    if (!Window || !AvatarsMain[0] || !AvatarsMain[1]) return;
    const float pitch = std::abs(AvatarsMain[0]->transform().anchoredPosition.y -
                                 AvatarsMain[1]->transform().anchoredPosition.y);
    // Read once, before the first shrink, so that a later call measures from the full height and
    // not from an already reduced one.
    if (fullHeight_ < 0) fullHeight_ = Window->transform().sizeDelta.y;
    // With a pitch of 100 and two rows shown, a height of 800 becomes 800 - 100 * 2 = 600.
    Window->transform().sizeDelta.y = fullHeight_ - pitch * float(kRows - rows);
}

} // namespace dc
