/*
 * Builds one toast panel per world the first time it is asked for, and after that swaps its text
 * and turns it on or off. A slot kept by the world remembers the component between calls. Show
 * turns the panel on and schedules the hide, and both getters read the UI objects directly, so
 * there is no second copy of the state to keep in step.
 */
#include "platform/toast/SystemToast.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace dc {

namespace {

struct SystemToastSlot {
    SystemToast* instance = nullptr;
};

} // namespace

SystemToast& SystemToast::Of(World& world) {
    SystemToastSlot& slot = world.singleton<SystemToastSlot>();
    if (slot.instance) return *slot.instance;
    World::Scope scope(world);
    GameObject& root = GameObject::Create("SystemToast");
    root.DontDestroyOnLoad();
    SystemToast& toast = root.AddComponent<SystemToast>();
    // Near the bottom of the 720 x 1280 canvas, where phones show their toasts.
    GameObject& panel = GameObject::Create("Panel", &root);
    panel.transform().anchoredPosition = Vector2{0, -480};
    panel.transform().sizeDelta = Vector2{600, 80};
    panel.AddComponent<Image>().color = Color{0.1f, 0.1f, 0.1f, 0.85f};
    GameObject& label = GameObject::Create("Text", &panel);
    label.transform().sizeDelta = Vector2{580, 70};
    toast.label_ = &label.AddComponent<Text>();
    toast.label_->color = Color::white();
    toast.panel_ = &panel;
    panel.SetActive(false);
    slot.instance = &toast;
    return toast;
}

void SystemToast::Show(const std::string& text, int length) {
    Debug::Log("Toast: " + text);
    label_->text = text;
    panel_->SetActive(true);
    // A hide still pending from an earlier toast would cut this one short: a long toast shown 1.5
    // s after a short one would vanish after 0.5 s.
    CancelInvoke("Hide");
    Invoke("Hide", length == kLong ? 3.5f : 2.0f, [this] { panel_->SetActive(false); });
}

bool SystemToast::visible() const {
    return panel_->activeSelf();
}

const std::string& SystemToast::text() const {
    return label_->text;
}

} // namespace dc
