#pragma once

#include "engine/core/Component.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dc {

class GameObject;
class Image;
class InputField;
class PlayFabManager;
class Text;
struct Sprite;

// The friends window: a row per back-end friend with its avatar and presence, a challenge and a
// remove button; for a player logged in through the social network, a row per invitable friend
// of the network after them. The scene makes the rows: friendPrefab2 builds a back-end friend's
// under the list (children "FriendName", "Avatar/FriendAvatar", "InviteFriendButton" and
// "DeleteFriend", and a PlayFabFriendScript), friendPrefab a social-network friend's (the same
// without "DeleteFriend").
class FacebookFriendsMenu : public Component {
public:
    GameObject* list = nullptr;
    std::function<GameObject&(GameObject& list)> friendPrefab;
    std::function<GameObject&(GameObject& list)> friendPrefab2;
    GameObject* friendsMenu = nullptr;
    InputField* filterInputField = nullptr;
    PlayFabManager* playFabManager = nullptr;
    GameObject* confirmDialog = nullptr;
    Text* confirmDialogText = nullptr;
    GameObject* confirmDialogButton = nullptr;
    std::vector<GameObject*> friendsObjects;
    std::vector<std::shared_ptr<Sprite>> playersAvatars;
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
    // The social network's invitable friends, gathered one by one and then shown at once.
    void AddFacebookFriend(const std::string& name, const std::string& id, const std::string& pictureUrl);
    void showFriends(const std::vector<std::string>& names, const std::vector<std::string>& ids,
                     const std::vector<std::string>& pictureUrls);
    // Shows the friends gathered by AddFacebookFriend (none: only the back-end friends).
    void showFacebookFriends();
    void updateName(int index, const std::string& name);
    // The avatar a friend chose: a built-in one by its index, or their social-network picture.
    void getFriendImageUrl(const std::string& id, Image* image, GameObject* imageObject);
    void updateFriendStatus(int status, const std::string& id);
    void RemoveFriend(const std::string& id, const std::string& name, GameObject* row);
    void removeFriendRequest(const std::string& id, GameObject* row);
    void hideFriends();
    void FilterFriends();
    void ChallengeFriend(const std::string& id);
    // An app request of the social network to that friend; a request sent earns the invite reward.
    void InviteFriend(const std::string& id);

private:
    void MarkStatus(GameObject& row, int status);
    void DestroyRows();
    void DownloadPicture(const std::string& url, Image* image);
    // Whether the image is the avatar of a row still shown.
    bool Shows(const Image* image) const;

    struct SocialFriend {
        std::string name, id, pictureUrl;
    };
    std::vector<SocialFriend> facebookFriends;

    std::shared_ptr<int> lifetime = std::make_shared<int>();
};

} // namespace dc
