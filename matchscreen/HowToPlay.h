#pragma once

#include "engine/core/Component.h"
#include "match/MyGameMode.h"

#include <string>

namespace dc {

class GameObject;
class Text;

// The rules of the match's mode in a few lines, opened from the match screen's "?" button.
class HowToPlay final : public Component {
public:
    static std::string Title(MyGameMode mode);
    static std::string Rules(MyGameMode mode);

    // Fills the window for the current match's mode and opens it.
    void Show();

    GameObject* window = nullptr;
    Text* title = nullptr;
    Text* body = nullptr;
};

} // namespace dc
