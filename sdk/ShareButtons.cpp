/*
 * Connects the share and copy components to the Button on their own object, and switches off
 * objects for flagged accounts. Both button components add a listener in Start and keep its id for
 * OnDestroy, which must remove it because the callback holds a raw `this`. The labels are read at
 * click time, so a text changed after Start is the one shared or copied.
 */
#include "sdk/ShareButtons.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "platform/clipboard/Clipboard.h"
#include "sdk/Qiri.h"

namespace dc {

using QiriSDK::Qiri;

namespace {

// Returns 0 when the object has no Button; StopListening looks the Button up again and does
// nothing without one.
uint64_t Listen(Component& component, std::function<void()> onClick) {
    Button* button = component.gameObject().GetComponent<Button>();
    return button ? button->onClick.AddListener(std::move(onClick)) : 0;
}

void StopListening(Component& component, uint64_t listener) {
    if (Button* button = component.gameObject().GetComponent<Button>()) {
        button->onClick.RemoveListener(listener);
    }
}

std::string TextOf(const Text* label) {
    return label ? label->text : "";
}

} // namespace

void ShareButton::Start() {
    listener_ = Listen(*this, [this] { OnClick(); });
}

void ShareButton::OnDestroy() {
    StopListening(*this, listener_);
}

void ShareButton::OnClick() {
    if (world().application().platform != RuntimePlatform::Android) return;
    Qiri::Instance().AndroidShare("Share",
                                  "Join my team to claim gifts, enter invitation code " + TextOf(Code) +
                                      " to receive your luxury rewards. Download link " + TextOf(Link));
}

void CopyText::Start() {
    listener_ = Listen(*this, [this] { OnClick(); });
}

void CopyText::OnDestroy() {
    StopListening(*this, listener_);
}

void CopyText::OnClick() {
    if (!Tatget) return;
    std::string text;
    // A Text wins when the target also carries an InputField.
    if (const Text* label = Tatget->GetComponent<Text>()) {
        text = label->text;
    } else if (const InputField* input = Tatget->GetComponent<InputField>()) {
        text = input->text();
    }
    // An empty text leaves the clipboard's earlier content in place.
    if (!text.empty()) world().singleton<Clipboard>().SetText(text);
}

void QiriHide::OnEnable() {
    Qiri& qiri = Qiri::Instance();
    // Each setting counts only together with the matching account flag, so an object with neither
    // setting stays active.
    if ((IsBlackList && qiri.inBlackList) || (IsCloseGlobalDraw && qiri.isCloseGlobalDraw)) {
        gameObject().SetActive(false);
    }
}

} // namespace dc
