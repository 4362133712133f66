#include "account/FacebookFriendsMenu.h"

#include "account/PlayFabFriendScript.h"
#include "account/PlayFabManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "platform/backend/BackendClient.h"

#include <algorithm>
#include <cctype>

namespace dc {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

Text* NameOf(GameObject& row) {
    GameObject* name = row.FindChild("FriendName");
    return name ? name->GetComponent<Text>() : nullptr;
}

void OnClick(GameObject& row, const char* child, std::function<void()> action) {
    GameObject* object = row.FindChild(child);
    Button* button = object ? object->GetComponent<Button>() : nullptr;
    if (!button) return;
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener(std::move(action));
}

} // namespace

std::string FacebookFriendsMenu::ShownName(const std::string& name) {
    return name.size() > 13 ? name.substr(0, 12) + "..." : name;
}

void FacebookFriendsMenu::Awake() {
    GameManager::Instance().facebookFriendsMenu = &gameObject();
}

void FacebookFriendsMenu::OnEnable() {
    PlayFabManager* manager = playFabManager ? playFabManager : GameManager::Instance().playfabManager;
    if (manager) manager->GetPlayfabFriends();
}

void FacebookFriendsMenu::OnDestroy() {
    GameManager& game = GameManager::Instance();
    if (game.facebookFriendsMenu == &gameObject()) game.facebookFriendsMenu = nullptr;
}

void FacebookFriendsMenu::addPlayFabFriends(const std::vector<std::string>& ids,
                                            const std::vector<std::string>& names) {
    DestroyRows();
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
        OnClick(row, "DeleteFriend", [this, id, rowPointer] {
            RemoveFriend(id, NameOf(*rowPointer) ? NameOf(*rowPointer)->text : id, rowPointer);
        });
        // Presence that arrived before the list was shown.
        for (const auto& entry : statuses)
            if (entry.size() == 2 && entry[0] == id) MarkStatus(row, entry[1] == "2" ? 2 : 0);
        row.transform().localScale = {1, 1, 1};
        row.SetActive(!name.empty());
        friendsObjects.push_back(&row);
    }
}

void FacebookFriendsMenu::updateName(int index, const std::string& name) {
    Debug::Log(std::to_string(index) + " -- " + std::to_string(friendsObjects.size()));
    if (index < 0 || static_cast<std::size_t>(index) >= friendsObjects.size()) return;
    GameObject& row = *friendsObjects[static_cast<std::size_t>(index)];
    row.SetActive(true);
    if (Text* shown = NameOf(row)) shown->text = ShownName(name);
}

void FacebookFriendsMenu::updateFriendStatus(int status, const std::string& id) {
    for (GameObject* row : friendsObjects) {
        auto* script = row->GetComponent<PlayFabFriendScript>();
        if (script && script->playfabID == id) MarkStatus(*row, status);
    }
}

void FacebookFriendsMenu::MarkStatus(GameObject& row, int status) {
    if (status != 0 && status != 2) return;
    auto* script = row.GetComponent<PlayFabFriendScript>();
    if (!script) return;
    const bool online = status == 2;
    if (script->statusIndicatorText) script->statusIndicatorText->text = online ? "Online" : "Offline";
    if (script->statusIndicator)
        script->statusIndicator->color = online ? Color{0.2f, 0.8f, 0.2f, 1} : Color{0.9f, 0.2f, 0.2f, 1};
}

void FacebookFriendsMenu::RemoveFriend(const std::string& id, const std::string& name, GameObject* row) {
    Debug::Log("click");
    if (!confirmDialog) return;
    confirmDialog->SetActive(true);
    if (confirmDialogText) confirmDialogText->text = "Remove " + name + " from your friends?";
    if (!confirmDialogButton) return;
    if (auto* button = confirmDialogButton->GetComponent<Button>()) {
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
            if (std::find(friendsObjects.begin(), friendsObjects.end(), row) != friendsObjects.end())
                row->SetActive(false);
        },
        [](const BackendError& error) { Debug::Log("Error removing friend: " + error.error); });
}

void FacebookFriendsMenu::hideFriends() {
    if (filterInputField) filterInputField->SetText("");
    DestroyRows();
    if (friendsMenu) friendsMenu->SetActive(false);
}

void FacebookFriendsMenu::DestroyRows() {
    for (GameObject* row : friendsObjects)
        GameObject::Destroy(*row);
    friendsObjects.clear();
}

void FacebookFriendsMenu::FilterFriends() {
    const std::string filter = filterInputField ? Lower(filterInputField->text()) : "";
    for (GameObject* row : friendsObjects) {
        Text* shown = NameOf(*row);
        row->SetActive(shown && !shown->text.empty() && Lower(shown->text).find(filter) != std::string::npos);
    }
}

void FacebookFriendsMenu::ChallengeFriend(const std::string& id) {
    Debug::Log("Challenge friend: " + id);
    hideFriends();
    GameManager& game = GameManager::Instance();
    PlayFabManager* manager = playFabManager ? playFabManager : game.playfabManager;
    if (!manager) return;
    if (!openPrivateRoom) {
        manager->challengeFriend(id, std::to_string(game.payoutCoins) + ";" + game.privateRoomID);
        return;
    }
    game.privateRoomID.clear();
    manager->challengeFriendOnceRoomOpens(id);
    openPrivateRoom();
}

} // namespace dc
