/*
 * Plays the toast animation and routes messages to the scene's toast. A ToastManager registers
 * itself in its world's slot in Awake; the static Show finds it through the current world and
 * falls back to the log when the manager or its toast is missing.
 */
#include "sdk/Toast.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"

namespace dc {

namespace {

struct ToastManagerSlot {
    ToastManager* instance = nullptr;
};

} // namespace

void Toast::Show(const std::string& message, std::function<void()> onComplete) {
    GameObject& object = gameObject();
    object.SetActive(true);
    if (text) text->text = message;
    RectTransform& rect = transform();
    rect.localScale = Vector3{0, 0, 0};
    Tweens& tweens = world().tweens();
    Sequence& sequence = tweens.Sequence();
    sequence.SetOwner(object);
    // With 0.2 seconds of scaling and 1.5 of waiting, the object is hidden about 1.7 seconds after
    // the call.
    sequence.Append(tweens.Scale(rect, Vector3{1, 1, 1}, 0.2f).SetEase(Ease::InBack))
        .AppendInterval(1.5f)
        .AppendCallback([&object, onComplete] {
            // Hiding comes first, so an onComplete that shows the toast again is not undone.
            object.SetActive(false);
            if (onComplete) onComplete();
        });
}

ToastManager* ToastManager::Instance() {
    return World::current()->singleton<ToastManagerSlot>().instance;
}

void ToastManager::Show(const std::string& message) {
    ToastManager* manager = Instance();
    if (manager && manager->toast) {
        manager->toast->Show(message);
    } else {
        Debug::Log("Toast: " + message);
    }
}

void ToastManager::Awake() {
    world().singleton<ToastManagerSlot>().instance = this;
}

void ToastManager::OnDestroy() {
    ToastManagerSlot& slot = world().singleton<ToastManagerSlot>();
    // A later manager may have taken the slot in its Awake; destroying the older one must not
    // unregister it.
    if (slot.instance == this) slot.instance = nullptr;
}

} // namespace dc
