// The menu's account actions: the nickname change, the social-network link and switching user.
#include "account/FacebookManager.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "account/SwitchUser.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "menu/InitMenuScript.h"
#include "menu/WindowTransitionController.h"
#include "platform/backend/BackendClient.h"
#include "platform/notify/LocalNotifications.h"

namespace dc {

// An empty name, or a missing input field, returns early and leaves the dialog open for another
// try. The other two cases close it without waiting for the server's answer.
void InitMenuScript::changeUserName() {
    const std::string name = inputNewName ? inputNewName->text() : "";
    if (name == StaticStrings::addCoinsHackString) {
        if (PlayFabManager* manager = GameManager::Instance().playfabManager)
            manager->addCoinsRequest(1000000);
    } else if (name.empty()) {
        if (tooShortText) tooShortText->SetActive(true);
        return;
    } else {
        RenameAccount(name);
    }
    if (changeDialog) HideWindow(*changeDialog);
}

// Works as a chain: the display name is updated first, "PlayerName" is written only if that
// succeeds, and the local copies change only after both. A failure at either step is just logged,
// so the old name stays on this device.
void InitMenuScript::RenameAccount(const std::string& name) {
    World& w = world();
    BackendClient& backend = BackendClient::Current();
    PlayFabManager* manager = GameManager::Instance().playfabManager;
    // Every account's display name is its account identifier (friends are found by it); the
    // nickname lives in the record's "PlayerName".
    const std::string playFabId = manager ? manager->PlayFabId : "";
    // The answers may arrive after the menu is gone. The world and backend are captured by
    // reference and must outlive the requests.
    std::weak_ptr<int> alive = lifetime_;
    backend.UpdateUserTitleDisplayName(
        playFabId,
        [this, &w, &backend, name, alive] {
            backend.UpdateUserData(
                {{"PlayerName", name}}, UserDataPermission::Public,
                [this, &w, name, alive] {
                    // Preferences and GameManager do not belong to the menu, so they are updated
                    // even when it no longer exists.
                    w.prefs().SetString("GuestPlayerName", name);
                    w.prefs().Save();
                    GameManager::Instance().nameMy = name;
                    // The lifetime test must come first, because reading playerName goes through
                    // this menu object.
                    if (!alive.expired() && playerName) playerName->text = name;
                },
                [&w](const BackendError& error) {
                    w.log().Info("Data updated error " + error.errorMessage);
                });
        },
        [&w](const BackendError& error) {
            w.log().Info("Title Display name updated error: " + error.error);
        });
}

void InitMenuScript::LinkToFacebook() {
    if (FacebookManager* facebook = GameManager::Instance().facebookManager) facebook->FBLinkAccount();
}

void InitMenuScript::switchUser() {
    // Notifications already shown belong to the session being left, so they are cleared before the
    // switch.
    LocalNotifications::Of(world()).ClearShown();
    SwitchUser(world(), SwitchUserKind::Menu);
}

} // namespace dc
