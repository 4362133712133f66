#pragma once

#include "engine/core/Component.h"

#include <functional>
#include <string>

namespace dc {

class Animator;
class GameObject;
class Text;

// The menu's private-room invitation dialog (registered as GameManager.invitationDialog). Joining
// is the relay side's work (online/), so the scene hands it in as joinRoom, inRoom and leaveRoom.
class PhotonChatListener : public Component {
public:
    Animator* animator = nullptr;
    Text* text = nullptr;
    Text* payoutCoinsText = nullptr;
    GameObject* okButton = nullptr;
    GameObject* rejectButton = nullptr;
    GameObject* acceptButton = nullptr;
    std::string senderID;
    std::string roomName;
    std::string type;
    bool leftRoom = false;
    bool Joined = false;

    std::function<bool()> inRoom;
    std::function<void()> leaveRoom;
    std::function<void(const std::string& room)> joinRoom;

    // Registers the dialog at once, so it can be hidden before its first frame.
    void Awake() override;
    void OnDestroy() override;

    void showInvitationDialog(const std::string& name, const std::string& room);
    // The dialog's buttons: only "accepted" joins.
    void hideDialog(const std::string& buttonText);
    void JoinRoom(const std::string& buttonText);
    // The relay side calls it when its client is back on the master server.
    void OnConnectedToMaster();
};

} // namespace dc
