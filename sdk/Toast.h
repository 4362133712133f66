#pragma once

#include "engine/core/Component.h"

#include <functional>
#include <string>

namespace dc {

class Text;

// The in-game toast: scales in, stays 1.5 seconds, hides itself.
class Toast : public Component {
public:
    Text* text = nullptr;

    // A toast shown while another is on screen replaces the text and scales in again; the
    // earlier toast's timer still hides the object when it runs out.
    void Show(const std::string& message, std::function<void()> onComplete = nullptr);
};

// The scene's toast manager, registered when it is created.
class ToastManager : public Component {
public:
    // The current world's manager, or nullptr when its scene has none.
    static ToastManager* Instance();
    // Shows on the scene's toast; logs the text when the scene has no manager.
    static void Show(const std::string& message);

    Toast* toast = nullptr;

    void Awake() override;
    void OnDestroy() override;
};

} // namespace dc
