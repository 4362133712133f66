#pragma once

// The share and copy buttons of the invitation screen, and the component that hides scene
// objects for flagged accounts.

#include "engine/core/Component.h"

#include <cstdint>

namespace dc {

class GameObject;
class Text;

// Shares the invitation code and link through the phone's share sheet (Android only).
class ShareButton : public Component {
public:
    Text* Code = nullptr;
    Text* Link = nullptr;

    void Start() override;
    void OnDestroy() override;
    void OnClick();

private:
    uint64_t listener_ = 0;
};

// Copies the text of `Tatget` (a text label, or else a text input) to the clipboard.
class CopyText : public Component {
public:
    GameObject* Tatget = nullptr;

    void Start() override;
    void OnDestroy() override;
    void OnClick();

private:
    uint64_t listener_ = 0;
};

// Deactivates its object, each time it becomes active, for blacklisted accounts or accounts
// with the global draw closed (as the last login reported).
class QiriHide : public Component {
public:
    bool IsCloseGlobalDraw = false;
    bool IsBlackList = false;

    void OnEnable() override;
};

} // namespace dc
