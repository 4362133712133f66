/*
 * Builds the menu's gift button and its reward popup and ties both to one `WatchVideoCoins`
 * component on the button. A click on the button calls `GetCoins`, and WATCH in the popup calls
 * `DoubleCoins` on the same component.
 */
#include "app/scenes/GiftButton.h"

#include "app/scenes/SceneArt.h"
#include "app/scenes/SceneParts.h"
#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menu/WatchVideoCoins.h"

namespace dc {

using namespace scene;

void BuildGiftButton(GameObject& menu, GameObject& canvas, SceneArt& art) {
    GameObject& window = PopupWindow("GiftRewardWindow", canvas, art, {560, 380});
    AddText(Child("Text", window, {0, 80}, {500, 90}), "+250 coins! Watch one more video for 250 more?", 28)
        .color = kInk;
    CloseButton(window, art);

    // The click handler starts empty because the component it should call can only be added once
    // the button exists; the listener follows below.
    GameObject& button = TextButton(
        "GiftButton", menu, art, {300, 240}, {100, 100}, "GIFT", [] {}, Color::FromBytes(46, 160, 90));
    WatchVideoCoins* gift = &button.AddComponent<WatchVideoCoins>();
    gift->_Button = button.GetComponent<Button>();
    button.GetComponent<Button>()->onClick.AddListener([gift] { gift->GetCoins(); });
    Animator& swing = button.FindChild("Text")->AddComponent<Animator>();
    swing.AddState(WatchVideoCoins::kGiftAnimation, 1.0f, true);
    gift->Gift = &swing;
    GameObject& countdown = Child("GiftTime", button, {0, -70}, {140, 36});
    AddPanel(countdown, art, Color::FromBytes(52, 34, 100, 220));
    gift->GiftTime = &AddLabel(countdown, "", 22);
    gift->GiftTime->color = Color::white();
    // The popup sits on the canvas, but its button uses the component on the menu button, so that
    // button must live as long as the popup.
    gift->windows = &window;
    TextButton(
        "DoubleButton", window, art, {0, -90}, {240, 80}, "WATCH", [gift] { gift->DoubleCoins(); },
        Color::FromBytes(236, 140, 30));
}

} // namespace dc
