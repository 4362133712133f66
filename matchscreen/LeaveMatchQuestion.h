#pragma once

#include "engine/core/Component.h"

namespace dc {

class GameGUIController;
class GameObject;

// "Leave the match? Your stake is lost.": the leave button and Escape ask before the match is
// left, since a tap by mistake would cost the stake. Once the local player has finished there is
// no stake to lose, and leaving goes on at once (to the finish window first).
class LeaveMatchQuestion final : public Component {
public:
    static constexpr const char* kQuestion = "Leave the match? Your stake is lost.";

    // Escape asks the question, or takes it back while it is asked.
    void Update() override;

    void Ask();
    void Confirm();
    void Cancel();

    GameGUIController* screen = nullptr;
    GameObject* dialog = nullptr;
};

} // namespace dc
