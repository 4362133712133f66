#pragma once

#include "engine/core/Component.h"

#include <memory>
#include <string>

namespace dc {

class Button;
class GameObject;
class InputField;

// The private-code dialog: joins a friend's private room by its eight-digit code. The code is
// looked up on the relay (FindRoom), which lists private rooms to nobody.
class EnterPrivateCodeDialogController : public Component {
public:
    static constexpr size_t kCodeLength = 8;

    GameObject* inputField = nullptr;
    InputField* field = nullptr;
    GameObject* confirmationText = nullptr;
    GameObject* joinButton = nullptr;
    Button* join = nullptr;
    GameObject* GameConfiguration = nullptr; // carries the GameConfigrationController
    GameObject* failedDialog = nullptr;

    void Start() override;
    void OnEnable() override;

    void onValueChanged(const std::string& text);
    void JoinByRoomID();

private:
    std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

} // namespace dc
