/*
 * Lets the player choose a name and avatar and applies them on saving. Start builds the picture
 * buttons, ClickButton changes just the pending avatarIndex and the tints, and Save passes the
 * choice to the record, the menu widgets and GameManager before hiding the window. The avatar
 * choice is held as text, either "fb" or a decimal position in the built-in list.
 */
#include "menu/EditProfileController.h"

#include "account/MyPlayerData.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "match/StaticGameVariablesController.h"
#include "menu/WindowTransitionController.h"

#include <charconv>

namespace dc {

namespace {

const std::vector<std::shared_ptr<Sprite>>& BuiltInAvatars() {
    // Static because the function returns a reference, which must stay valid after the call when
    // no tables are found.
    static const std::vector<std::shared_ptr<Sprite>> none;
    GameObject* holder = GameObject::Find(StaticGameVariablesController::kElementName);
    auto* tables = holder ? holder->GetComponent<StaticGameVariablesController>() : nullptr;
    return tables ? tables->avatars : none;
}

void Tint(Button& button, Color color) {
    if (auto* face = button.gameObject().GetComponent<Image>()) face->color = color;
}

} // namespace

void EditProfileController::Start() {
    GameManager& gm = GameManager::Instance();
    if (gm.myPlayerData) avatarIndex = gm.myPlayerData->GetAvatarIndex();
    if (changeName) changeName->SetText(gm.nameMy);
    if (!gridView || !buttonPrefab) return;
    if (gm.facebookAvatar) AddButton(gm.facebookAvatar, "fb");
    const auto& avatars = BuiltInAvatars();
    for (std::size_t i = 0; i < avatars.size(); ++i)
        AddButton(avatars[i], std::to_string(i));
}

void EditProfileController::AddButton(std::shared_ptr<Sprite> picture, std::string index) {
    Button& button = buttonPrefab(*gridView, std::move(picture));
    Tint(button, index == avatarIndex ? kSelected : Color::white());
    // The index is copied because the parameter ends with this call; the button and this
    // controller are captured by address, so both must outlive any click.
    button.onClick.AddListener([this, index, &button] { ClickButton(index, button); });
    buttons.push_back(&button);
}

void EditProfileController::ClickButton(const std::string& index, Button& button) {
    avatarIndex = index;
    for (Button* each : buttons)
        Tint(*each, Color::white());
    Tint(button, kSelected);
}

void EditProfileController::Save() {
    GameManager& gm = GameManager::Instance();
    // Without a name field the current name is written back unchanged.
    const std::string name = changeName ? changeName->text() : gm.nameMy;
    if (gm.myPlayerData)
        gm.myPlayerData->UpdateUserData(
            {{MyPlayerData::AvatarIndexKey, avatarIndex}, {MyPlayerData::PlayerName, name}});
    if (PlayerNameMain) PlayerNameMain->text = name;
    gm.nameMy = name;
    std::shared_ptr<Sprite> avatar;
    if (avatarIndex == "fb") {
        avatar = gm.facebookAvatar;
    } else {
        const auto& avatars = BuiltInAvatars();
        // Text that does not start with a number leaves this at -1, which fails the range test:
        // "3" picks avatars[3] if it exists, an empty index picks nothing.
        int index = -1;
        std::from_chars(avatarIndex.data(), avatarIndex.data() + avatarIndex.size(), index);
        if (index >= 0 && index < static_cast<int>(avatars.size())) avatar = avatars[index];
    }
    // An index without a picture leaves the shown avatar as it was.
    if (avatar) {
        if (PlayerAvatarMain) PlayerAvatarMain->sprite = avatar;
        gm.avatarMy = avatar;
    }
    HideWindow(gameObject());
}

} // namespace dc
