/*
 * Switches a seat panel's look when its player leaves or takes a place, skipping whichever widgets
 * are not set.
 */
#include "matchscreen/PlayerAvatarController.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Audio.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace dc {

void PlayerAvatarController::PlayerLeftRoom() {
    if (finished) return;
    if (PlayerLeftRoomAudio) PlayerLeftRoomAudio->Play();
    Active = false;
    if (Name) Name->text = "";
    if (MainObject) MainObject->transform().localScale = Vector3{0.8f, 0.8f, 1};
    if (leftRoomObject) leftRoomObject->SetActive(true);
}

void PlayerAvatarController::ShowPosition(int place) {
    // Places count from 1: place 4 needs at least four sprites and reads entry 3.
    if (!Position || place < 1 || place > static_cast<int>(PositionSprites.size())) return;
    Position->sprite = PositionSprites[place - 1];
    Position->gameObject().SetActive(true);
}

} // namespace dc
