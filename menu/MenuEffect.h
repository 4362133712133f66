#pragma once

#include "engine/core/Component.h"

namespace dc {

class Animator;
class Image;

// A decorative sparkle of the menu: hidden at first, it starts twinkling after a random delay
// of up to a second, at a random animation speed.
class MenuEffect : public Component {
public:
    static constexpr const char* kState = "Menu_Effect";

    void Start() override;

private:
    Image* image_ = nullptr;
    Animator* animator_ = nullptr;
};

} // namespace dc
