/*
 * Registers its object with GameManager for as long as it exists and fills the matchmaking screen
 * from the player data kept there. A linked object that is missing just has its step skipped.
 */
#include "online/SetMyData.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "online/ControlAvatars.h"

namespace dc {

void SetMyData::Awake() {
    GameManager::Instance().matchPlayerObject = &gameObject();
}

void SetMyData::OnDestroy() {
    GameManager& game = GameManager::Instance();
    // Another instance may have registered since; its entry has to stay.
    if (game.matchPlayerObject == &gameObject()) game.matchPlayerObject = nullptr;
}

void SetMyData::MatchPlayer() {
    const GameManager& game = GameManager::Instance();
    // Without avatarMy the image keeps its present sprite.
    if (Image* picture = avatar ? avatar->GetComponent<Image>() : nullptr)
        if (game.avatarMy) picture->sprite = game.avatarMy;
    if (Text* label = name ? name->GetComponent<Text>() : nullptr) label->text = game.nameMy;
    if (matchCanvas) matchCanvas->SetActive(true);
    if (ControlAvatars* slots = controlAvatars ? controlAvatars->GetComponent<ControlAvatars>() : nullptr)
        slots->reset();
}

void SetMyData::setBackButton(bool active) {
    if (backButton) backButton->SetActive(active);
}

} // namespace dc
