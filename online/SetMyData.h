#pragma once

#include "engine/core/Component.h"

namespace dc {

class GameObject;

// The local player's picture and name on the matchmaking screen, and its back button. Its object
// is GameManager::matchPlayerObject while it exists.
class SetMyData : public Component {
public:
    GameObject* avatar = nullptr;
    GameObject* name = nullptr;
    GameObject* matchCanvas = nullptr;
    GameObject* controlAvatars = nullptr;
    GameObject* backButton = nullptr;

    void Awake() override;
    void OnDestroy() override;

    // Shows the local player's picture and name, then resets the slots (ControlAvatars::reset).
    void MatchPlayer();
    void setBackButton(bool active);
};

} // namespace dc
