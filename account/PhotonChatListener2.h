#pragma once

#include "engine/core/Component.h"

#include <memory>
#include <string>

namespace dc {

class Animator;
class GameObject;
class Text;

// The match screen's friend-request dialog: an opponent asked for friendship (relay event 177).
class PhotonChatListener2 : public Component {
public:
    Animator* animator = nullptr;
    Text* text = nullptr;
    GameObject* rejectButton = nullptr;
    GameObject* acceptButton = nullptr;
    GameObject* addedFriendWindow = nullptr;
    std::string friendID;

    void showInvitationDialog(const std::string& name, const std::string& id, const std::string& room);
    // Sends the add-friend request; the added-friend window shows either way.
    void accept();
    void hideDialog();

private:
    void Close();

    std::shared_ptr<int> lifetime = std::make_shared<int>();
};

} // namespace dc
