#include "matchscreen/GameFinishWindowController.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/PlayerObject.h"
#include "matchscreen/GameGUIController.h"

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

    int row = 0;
    for (const auto& seat : playersFinished) {
        if (row >= kRows) return;
        ShowRow(row++, *seat);
    }
    for (const auto& seat : otherPlayers) {
        if (row >= kRows) return;
        ShowRow(row, *seat);
        if (row == 1)
            SetActive(PrizeMainObjects[1], false); // a seat that did not finish gets no second prize
        if (otherPlayers.size() >= 2)
            SetActive(placeIndicators[row], false); // they share the remaining places
        ++row;
    }
}

} // namespace dc
