#pragma once

#include "engine/core/Component.h"

namespace dc {

class Text;

// The first component of "LoginSplash": the coin offers on the login buttons, then the splash.
class StartScriptController : public Component {
public:
    Text* facebookCoinsText = nullptr;
    Text* guestCoinsText = nullptr;
    GameObject* splashCanvas = nullptr;

    void Start() override;
};

} // namespace dc
