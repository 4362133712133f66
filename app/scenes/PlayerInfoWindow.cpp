/*
 * Builds the avatar, name and statistics rows as children of the window and stores a pointer to
 * each part in the controller, which can then fill them in. Texts start as an empty name or "0".
 * The controller holds raw pointers to these objects, so they must stay alive while it uses them.
 */
#include "app/scenes/PlayerInfoWindow.h"

#include "app/scenes/SceneParts.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "menu/PlayerInfoController.h"

#include <string>

namespace dc {

using namespace scene;

void BuildPlayerInfoContents(GameObject& window, SceneArt& art, PlayerInfoController& info) {
    info.window = &window;
    info.avatar = &AddImage(Child("Avatar", window, {0, 250}, {160, 160}), art, "avatar-0");
    info.playerName = &AddText(Child("Name", window, {0, 140}, {500, 50}), "", 34);
    // Pairs a caption with the controller field that receives its value text, so one loop can wire
    // each row through a pointer to member.
    struct Row {
        const char* label;
        Text* PlayerInfoController::*value;
    };
    const Row rows[] = {{"Total earnings", &PlayerInfoController::TotalEarningsValue},
                        {"Coins", &PlayerInfoController::CurrentMoneyValue},
                        {"Games played", &PlayerInfoController::GamesPlayedValue},
                        {"Games won", &PlayerInfoController::GamesWonValue},
                        {"Win rate", &PlayerInfoController::WinRateValue},
                        {"Two-player wins", &PlayerInfoController::TwoPlayerWinsValue},
                        {"Four-player wins", &PlayerInfoController::FourPlayerWinsValue}};
    // Rows step down by 50 from 80, so the seventh sits at -220.
    float y = 80;
    for (const Row& row : rows) {
        Text& label =
            AddText(Child(std::string(row.label) + " Label", window, {-120, y}, {300, 40}), row.label, 24);
        // For this row the controller keeps the caption as well as the value.
        if (row.value == &PlayerInfoController::FourPlayerWinsValue) info.FourPlayerWinsText = &label;
        info.*row.value =
            &AddText(Child(std::string(row.label) + " Value", window, {170, y}, {200, 40}), "0", 24);
        y -= 50;
    }
}

} // namespace dc
