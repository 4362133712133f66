#pragma once

#include "engine/core/Component.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dc {

class GameObject;
class InputField;
class PlayFabManager;
class Text;

// The friends window: a row per back-end friend with its presence, a challenge and a remove
// button. The scene makes the rows (friendPrefab2 builds one under the list: children
// "FriendName", "InviteFriendButton" and "DeleteFriend", and a PlayFabFriendScript).
class FacebookFriendsMenu : public Component {
public:
    GameObject* list = nullptr;
    std::function<GameObject&(GameObject& list)> friendPrefab2;
    GameObject* friendsMenu = nullptr;
    InputField* filterInputField = nullptr;
    PlayFabManager* playFabManager = nullptr;
    GameObject* confirmDialog = nullptr;
    Text* confirmDialogText = nullptr;
    GameObject* confirmDialogButton = nullptr;
    std::vector<GameObject*> friendsObjects;
    // Opens a private room for a challenge (the relay side's work); the invitation goes out once
    // GameManager.privateRoomID names the new room. Unset: the player is in the room already.
    std::function<void()> openPrivateRoom;

    // A name longer than 13 characters shows its first 12 and "...".
    static std::string ShownName(const std::string& name);

    void Awake() override;
    // Showing the window loads the friends list.
    void OnEnable() override;
    void OnDestroy() override;

    void addPlayFabFriends(const std::vector<std::string>& ids, const std::vector<std::string>& names);
    void updateName(int index, const std::string& name);
    void updateFriendStatus(int status, const std::string& id);
    void RemoveFriend(const std::string& id, const std::string& name, GameObject* row);
    void removeFriendRequest(const std::string& id, GameObject* row);
    void hideFriends();
    void FilterFriends();
    void ChallengeFriend(const std::string& id);

private:
    void MarkStatus(GameObject& row, int status);
    void DestroyRows();

    std::shared_ptr<int> lifetime = std::make_shared<int>();
};

} // namespace dc
