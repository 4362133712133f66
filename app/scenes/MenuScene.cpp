#include "app/scenes/MenuScene.h"

#include "account/MyPlayerData.h"
#include "account/SwitchUser.h"
#include "app/scenes/SceneParts.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"

namespace dc {

// Until the menu is built: the arrival, with the player's name and coins.
void RegisterMenuScene(World& world, SceneArt& art) {
    world.scenes().Register("MenuScene", [&art](World&) {
        GameObject& canvas = GameObject::Create("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.transform().sizeDelta = {720, 1280};
        scene::Background(canvas, art);
        const MyPlayerData& record = LocalPlayerData();
        scene::Label("NameText", canvas, {0, 80}, {640, 80}, record.GetPlayerName(), 44).color =
            Color::white();
        scene::Label("CoinsText", canvas, {0, -20}, {640, 60}, std::to_string(record.GetCoins()), 36).color =
            Color::white();
        GameManager::Instance().FacebookLinkButton = &scene::Child("FacebookLinkButton", canvas);
        scene::TextButton("SwitchUserButton", canvas, art, {0, -200}, {360, 90}, "SWITCH USER",
                          [] { SwitchUser(*World::current(), SwitchUserKind::Menu); });
    });
}

} // namespace dc
