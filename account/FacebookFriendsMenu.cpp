/*
 * Fills and maintains a list of friend rows, with friendsObjects as the shared record of the rows
 * now shown. addPlayFabFriends rebuilds the list with the back-end friends; AddFacebookFriend then
 * gathers the social friends and showFacebookFriends appends them. Names, presence and avatars
 * arrive later and find their row by position, by id or by image pointer. An answer that would
 * touch a row is dropped when it comes too late: the weak copy of lifetime tells that the menu is
 * gone, and a search in friendsObjects tells that the row is.
 */
#include "account/FacebookFriendsMenu.h"

#include "account/FacebookManager.h"
#include "account/MyPlayerData.h"
#include "account/PlayFabFriendScript.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "match/StaticGameVariablesController.h"
#include "platform/backend/BackendClient.h"
#include "sdk/Qiri.h"

#include <algorithm>
#include <cctype>

namespace dc {

namespace {

std::string Lower(std::string text) {
    // The unsigned char matters: tolower is undefined for the negative values that bytes above 127
    // have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

Text* NameOf(GameObject& row) {
    GameObject* name = row.FindChild("FriendName");
    return name ? name->GetComponent<Text>() : nullptr;
}

Image* AvatarOf(GameObject& row) {
    GameObject* avatar = row.FindChild("Avatar/FriendAvatar");
    return avatar ? avatar->GetComponent<Image>() : nullptr;
}

// Replaces the listeners the button had, so one click runs one action. A row without that child or
// without a Button on it is left as it is.
void OnClick(GameObject& row, const char* child, std::function<void()> action) {
    GameObject* object = row.FindChild(child);
    Button* button = object ? object->GetComponent<Button>() : nullptr;
    if (!button) return;
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener(std::move(action));
}

} // namespace

std::string FacebookFriendsMenu::ShownName(const std::string& name) {
    // The 14 letters "abcdefghijklmn" show as "abcdefghijkl...", while 13 letters stay whole.
    return name.size() > 13 ? name.substr(0, 12) + "..." : name;
}

void FacebookFriendsMenu::Awake() {
    GameManager::Instance().facebookFriendsMenu = &gameObject();
}

void FacebookFriendsMenu::OnEnable() {
    // The scene's own reference wins; the long-lived manager stands in when the scene set none.
    PlayFabManager* manager = playFabManager ? playFabManager : GameManager::Instance().playfabManager;
    if (manager) manager->GetPlayfabFriends();
}

void FacebookFriendsMenu::OnDestroy() {
    GameManager& game = GameManager::Instance();
    // The entry is cleared only while it names this object, so a menu that registered later keeps
    // its place.
    if (game.facebookFriendsMenu == &gameObject()) game.facebookFriendsMenu = nullptr;
}

// Builds one row per id, in the order of ids, after the old rows are gone. That makes the index of
// an id the position of its row, which updateName relies on. Social friends gathered earlier are
// dropped here, so gather them after this call.
void FacebookFriendsMenu::addPlayFabFriends(const std::vector<std::string>& ids,
                                            const std::vector<std::string>& names) {
    // The avatar table is copied before the rows are made, because getFriendImageUrl looks up the
    // built-in avatars in it. Without that object the previous table stays.
    if (GameObject* holder = GameObject::Find(StaticGameVariablesController::kElementName))
        if (auto* tables = holder->GetComponent<StaticGameVariablesController>())
            playersAvatars = tables->avatars;
    DestroyRows();
    facebookFriends.clear();
    if (friendsMenu) friendsMenu->SetActive(true);
    if (!list || !friendPrefab2) return;
    const auto& statuses = GameManager::Instance().friendsStatuses;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string id = ids[i];
        const std::string name = i < names.size() ? names[i] : "";
        GameObject& row = friendPrefab2(*list);
        if (Text* shown = NameOf(row)) shown->text = ShownName(name);
        auto* script = row.GetComponent<PlayFabFriendScript>();
        if (!script) script = &row.AddComponent<PlayFabFriendScript>();
        script->playfabID = id;
        OnClick(row, "InviteFriendButton", [this, id] { ChallengeFriend(id); });
        GameObject* rowPointer = &row;
        // The name is read from the row at the click and not now, so the dialog shows a name that
        // updateName brought later. Without a name text the id is shown instead.
        OnClick(row, "DeleteFriend", [this, id, rowPointer] {
            RemoveFriend(id, NameOf(*rowPointer) ? NameOf(*rowPointer)->text : id, rowPointer);
        });
        if (Image* avatar = AvatarOf(row)) getFriendImageUrl(id, avatar, &avatar->gameObject());
        // Presence that arrived before the list was shown.
        for (const auto& entry : statuses)
            if (entry.size() == 2 && entry[0] == id) MarkStatus(row, entry[1] == "2" ? 2 : 0);
        row.transform().localScale = {1, 1, 1};
        // A row without a name stays hidden until updateName fills it in and shows it.
        row.SetActive(!name.empty());
        friendsObjects.push_back(&row);
    }
}

void FacebookFriendsMenu::AddFacebookFriend(const std::string& name, const std::string& id,
                                            const std::string& pictureUrl) {
    facebookFriends.push_back({name, id, pictureUrl});
}

void FacebookFriendsMenu::showFacebookFriends() {
    std::vector<std::string> names, ids, pictureUrls;
    for (const SocialFriend& entry : facebookFriends) {
        names.push_back(entry.name);
        ids.push_back(entry.id);
        pictureUrls.push_back(entry.pictureUrl);
    }
    // The gathered list is emptied once it is copied, so a second call does not add the same
    // friends again.
    facebookFriends.clear();
    showFriends(names, ids, pictureUrls);
}

// Appends to the rows already there and destroys none, so the back-end rows keep their positions.
// The three lists run in parallel with ids as the leading one: a missing name shows as empty, and
// a missing or empty address starts no download.
void FacebookFriendsMenu::showFriends(const std::vector<std::string>& names,
                                      const std::vector<std::string>& ids,
                                      const std::vector<std::string>& pictureUrls) {
    if (friendsMenu) friendsMenu->SetActive(true);
    if (!list || !friendPrefab) return;
    const auto& statuses = GameManager::Instance().friendsStatuses;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string id = ids[i];
        GameObject& row = friendPrefab(*list);
        if (Text* shown = NameOf(row)) shown->text = ShownName(i < names.size() ? names[i] : "");
        OnClick(row, "InviteFriendButton", [this, id] { InviteFriend(id); });
        if (i < pictureUrls.size() && !pictureUrls[i].empty()) DownloadPicture(pictureUrls[i], AvatarOf(row));
        for (const auto& entry : statuses)
            if (entry.size() == 2 && entry[0] == id && entry[1] == "2") MarkStatus(row, 2);
        row.transform().localScale = {1, 1, 1};
        friendsObjects.push_back(&row);
    }
}

void FacebookFriendsMenu::updateName(int index, const std::string& name) {
    Debug::Log(std::to_string(index) + " -- " + std::to_string(friendsObjects.size()));
    // An index outside the list is ignored, as when a name arrives after hideFriends has emptied
    // it.
    if (index < 0 || static_cast<std::size_t>(index) >= friendsObjects.size()) return;
    GameObject& row = *friendsObjects[static_cast<std::size_t>(index)];
    row.SetActive(true);
    if (Text* shown = NameOf(row)) shown->text = ShownName(name);
}

// Matches on the id kept in the row's PlayFabFriendScript; rows without that script are passed
// over.
void FacebookFriendsMenu::updateFriendStatus(int status, const std::string& id) {
    for (GameObject* row : friendsObjects) {
        auto* script = row->GetComponent<PlayFabFriendScript>();
        if (script && script->playfabID == id) MarkStatus(*row, status);
    }
}

void FacebookFriendsMenu::MarkStatus(GameObject& row, int status) {
    // Only 0 (offline) and 2 (online) are drawn; another status leaves the row showing what it
    // showed before.
    if (status != 0 && status != 2) return;
    auto* script = row.GetComponent<PlayFabFriendScript>();
    if (!script) return;
    const bool online = status == 2;
    if (script->statusIndicatorText) script->statusIndicatorText->text = online ? "Online" : "Offline";
    if (script->statusIndicator)
        script->statusIndicator->color = online ? Color{0.2f, 0.8f, 0.2f, 1} : Color{0.9f, 0.2f, 0.2f, 1};
}

// Asks for the friend's user data and sets the picture when the answer comes. An "AvatarIndex" of
// "fb" means that the picture is downloaded from "PlayerAvatarUrl"; other values are an index into
// playersAvatars. A record without "AvatarIndex" leaves the image as the scene made it.
void FacebookFriendsMenu::getFriendImageUrl(const std::string& id, Image* image, GameObject* imageObject) {
    std::weak_ptr<int> alive = lifetime;
    BackendClient::Current().GetUserData(
        id,
        [this, alive, image, imageObject](const UserDataMap& data) {
            // The order counts: Shows reads this menu's rows, so it may run only once lifetime has
            // proved that the menu still exists.
            if (alive.expired() || !Shows(image)) return;
            if (imageObject) imageObject->SetActive(true);
            const auto avatar = data.find("AvatarIndex");
            if (avatar == data.end()) return;
            if (avatar->second.Value != "fb") {
                // Another player's record is outside input: an index outside the table shows none.
                const int index = MyPlayerData::ParseInt(avatar->second.Value).value_or(-1);
                // With ten avatars, "3" takes the fourth, while "12" and text that is no number
                // (-1) change nothing.
                if (image && index >= 0 && index < static_cast<int>(playersAvatars.size()))
                    image->sprite = playersAvatars[static_cast<std::size_t>(index)];
                return;
            }
            const auto url = data.find("PlayerAvatarUrl");
            if (url != data.end()) DownloadPicture(url->second.Value, image);
        },
        [](const BackendError& error) { Debug::Log("Data updated error " + error.errorMessage); });
}

// The rows may be gone (the window closed) before an answer or a picture comes.
void FacebookFriendsMenu::DownloadPicture(const std::string& url, Image* image) {
    if (!image) return;
    std::weak_ptr<int> alive = lifetime;
    QiriSDK::Qiri::Instance().GetSprite(url, [this, alive, image](std::shared_ptr<Sprite> picture) {
        // Checked again here because the window can close between the user data's answer and the
        // end of the download.
        if (!alive.expired() && picture && Shows(image)) image->sprite = std::move(picture);
    });
}

// Compares addresses only and never reads through the pointer it is given, so it can be asked
// about an image that was destroyed with its row.
bool FacebookFriendsMenu::Shows(const Image* image) const {
    return image && std::any_of(friendsObjects.begin(), friendsObjects.end(),
                                [image](GameObject* row) { return AvatarOf(*row) == image; });
}

void FacebookFriendsMenu::InviteFriend(const std::string& id) {
    Debug::Log(id);
    FacebookManager* facebook = GameManager::Instance().facebookManager;
    if (!facebook) return;
    facebook->social.AppRequest(
        StaticStrings::facebookInviteMessage, {id}, [](const SocialGraphResult& result) {
            // A request counts as sent when there is no error and the result is not null;
            // otherwise it is logged as cancelled and earns no coins.
            const bool sent = result.error.empty() && !result.result.is_null();
            Debug::Log("RESULT: Cancelled - " + std::string(sent ? "False" : "True"));
            Debug::Log("REQUEST RESULT: " + (result.error.empty() ? result.result.dump() : result.error));
            if (!sent) return;
            // The answer may come after the window is gone; the coins go to the long-lived manager.
            if (PlayFabManager* manager = GameManager::Instance().playfabManager)
                manager->addCoinsRequest(StaticStrings::rewardCoinsForFriendInvite);
        });
}

void FacebookFriendsMenu::RemoveFriend(const std::string& id, const std::string& name, GameObject* row) {
    Debug::Log("click");
    if (!confirmDialog) return;
    confirmDialog->SetActive(true);
    if (confirmDialogText) confirmDialogText->text = "Remove " + name + " from your friends?";
    if (!confirmDialogButton) return;
    if (auto* button = confirmDialogButton->GetComponent<Button>()) {
        // The dialog is shared by all rows. Without this, a confirmation would also run the
        // removals set up for rows chosen earlier.
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([this, id, row] {
            removeFriendRequest(id, row);
            if (confirmDialog) confirmDialog->SetActive(false);
        });
    }
}

void FacebookFriendsMenu::removeFriendRequest(const std::string& id, GameObject* row) {
    Debug::Log("REMOVE CLICK");
    // The rows may have been destroyed (the window closed) before the answer comes.
    std::weak_ptr<int> alive = lifetime;
    BackendClient::Current().RemoveFriend(
        id,
        [this, alive, row] {
            Debug::Log("Removed friend successfully");
            if (alive.expired()) return;
            // The pointer is looked up before it is used, since the list may have been rebuilt
            // meanwhile. The row is hidden and not erased, which keeps the positions of the rows
            // after it.
            if (std::find(friendsObjects.begin(), friendsObjects.end(), row) != friendsObjects.end())
                row->SetActive(false);
        },
        [](const BackendError& error) { Debug::Log("Error removing friend: " + error.error); });
}

void FacebookFriendsMenu::hideFriends() {
    // Emptied so that the next opening does not start with an old search text.
    if (filterInputField) filterInputField->SetText("");
    DestroyRows();
    if (friendsMenu) friendsMenu->SetActive(false);
}

void FacebookFriendsMenu::DestroyRows() {
    for (GameObject* row : friendsObjects)
        GameObject::Destroy(*row);
    // Emptying the list is also what makes pending pictures and removals miss: they look for their
    // row here first.
    friendsObjects.clear();
}

void FacebookFriendsMenu::FilterFriends() {
    const std::string filter = filterInputField ? Lower(filterInputField->text()) : "";
    for (GameObject* row : friendsObjects) {
        Text* shown = NameOf(*row);
        // An empty filter is found in any text, so clearing the field brings the named rows back;
        // rows still without a name stay hidden. Both sides are lower-cased, so "AN" finds
        // "Hanna".
        row->SetActive(shown && !shown->text.empty() && Lower(shown->text).find(filter) != std::string::npos);
    }
}

void FacebookFriendsMenu::ChallengeFriend(const std::string& id) {
    Debug::Log("Challenge friend: " + id);
    hideFriends();
    GameManager& game = GameManager::Instance();
    PlayFabManager* manager = playFabManager ? playFabManager : game.playfabManager;
    if (!manager) return;
    // Already in a room: the invitation goes out at once, as the payout and the room id joined by
    // a semicolon.
    if (!openPrivateRoom) {
        manager->challengeFriend(id, std::to_string(game.payoutCoins) + ";" + game.privateRoomID);
        return;
    }
    // The old id must go before the challenge is queued, or the invitation could name the previous
    // room. The challenge is queued before the room opens, so that it is waiting when the new id
    // arrives.
    game.privateRoomID.clear();
    manager->challengeFriendOnceRoomOpens(id);
    openPrivateRoom();
}

} // namespace dc
