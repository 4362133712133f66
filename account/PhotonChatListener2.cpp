/*
 * Shows a friend request and, when it is accepted, sends the add-friend call for the id stored at
 * that moment. Accepting and refusing close the dialog the same way, without waiting for the
 * back-end.
 */
#include "account/PhotonChatListener2.h"

#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "platform/backend/BackendClient.h"

#include <memory>

namespace dc {

void PhotonChatListener2::showInvitationDialog(const std::string& name, const std::string& id,
                                               const std::string& /*room*/) {
    if (rejectButton) rejectButton->SetActive(true);
    if (acceptButton) acceptButton->SetActive(true);
    friendID = id;
    if (text) text->text = name + " wants to be your friend.";
    gameObject().SetActive(true);
    if (animator) animator->Play("AddFriendAnimation");
}

void PhotonChatListener2::accept() {
    // The answer may come after the match scene (and this dialog) is gone.
    GameObject* added = addedFriendWindow;
    // This component holds the only strong reference, so the weak one expires with it. The window
    // pointer is copied beforehand, so the callbacks never go through this object, and they use
    // the copy only while the component is alive.
    std::weak_ptr<int> alive = lifetime;
    BackendClient::Current().AddFriend(
        friendID,
        [added, alive] {
            Debug::Log("Added friend successfully");
            if (!alive.expired() && added) added->SetActive(true);
        },
        [added, alive](const BackendError& error) {
            Debug::Log("Error adding friend: " + error.error);
            if (!alive.expired() && added) added->SetActive(true);
        });
    Close();
}

void PhotonChatListener2::hideDialog() {
    Close();
}

void PhotonChatListener2::Close() {
    if (animator) animator->Play("InvitationDialogHide");
    gameObject().SetActive(false);
}

} // namespace dc
