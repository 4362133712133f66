// PlayFabManager's chat-listener side: the invitations channel, presence, challenges and the
// private-room invitations they carry, and the friends list.
#include "account/FacebookFriendsMenu.h"
#include "account/FacebookManager.h"
#include "account/PhotonChatListener.h"
#include "account/PlayFabManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "match/GameManager.h"
#include "platform/backend/BackendClient.h"

#include <charconv>
#include <memory>
#include <optional>

namespace dc {

namespace {

constexpr const char* kInvitationsChannel = "invitationsChannel";
// Both the first field of an outgoing challenge and the mark looked for in incoming messages, so
// the two sides cannot drift apart.
constexpr const char* kInvitation = "INVITE_TO_PLAY_PRIVATE";

// Once returned by ReadInvitation, the stake is zero or more and the room is not empty; the name
// may be empty.
struct Invitation {
    std::string name;
    int stake = 0;
    std::string room;
};

// "INVITE_TO_PLAY_PRIVATE;name;stake;room"; anything else is not an invitation.
std::optional<Invitation> ReadInvitation(const std::string& message) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Each turn takes the text up to the next semicolon, and the push after the loop takes the
    // rest. Empty fields are kept, so positions stay fixed: "INVITE_TO_PLAY_PRIVATE;Al;500;R1"
    // gives four fields with the stake at index 2.
    for (size_t end; (end = message.find(';', start)) != std::string::npos; start = end + 1)
        fields.push_back(message.substr(start, end - start));
    fields.push_back(message.substr(start));
    // Fields after the fourth are ignored, while an empty room is refused because there would be
    // nothing to join.
    if (fields.size() < 4 || fields[0] != kInvitation || fields[3].empty()) return std::nullopt;
    Invitation invitation{fields[1], 0, fields[3]};
    const std::string& stake = fields[2];
    const auto [end, error] = std::from_chars(stake.data(), stake.data() + stake.size(), invitation.stake);
    // The number must fill the whole field. "50x" stops before the x, an empty field or one too
    // large for an int sets an error, and "-5" parses but is negative; all are refused.
    if (error != std::errc() || end != stake.data() + stake.size() || invitation.stake < 0)
        return std::nullopt;
    return invitation;
}

constexpr const char* kInvitableFriendsQuery =
    "/me/invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)";

// A text member of the social network's answer, or "" when it is missing or not a text.
std::string TextOf(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return "";
    const auto found = object.find(key);
    // The type check comes first because get<std::string>() throws when the value is, say, a
    // number or null.
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// Looked up afresh at each use instead of being captured by callbacks, since the window may have
// gone by the time an answer arrives. Callers must handle null.
FacebookFriendsMenu* FriendsScreen() {
    GameObject* menu = GameManager::Instance().facebookFriendsMenu;
    return menu ? menu->GetComponent<FacebookFriendsMenu>() : nullptr;
}

} // namespace

void PlayFabManager::OnChatConnected() {
    Debug::Log("Photon Chat connected!!!");
    // First step of going online: the connection leads to this subscription, and its confirmation
    // in OnSubscribed sets the online status.
    if (chatClient) chatClient->Subscribe({kInvitationsChannel});
}

void PlayFabManager::OnSubscribed(const std::vector<std::string>& /*channels*/,
                                  const std::vector<bool>& /*results*/) {
    Debug::Log("Subscribed to CHAT - set online status!");
    if (chatClient) chatClient->SetOnlineStatus(ChatUserStatus::Online);
}

void PlayFabManager::OnPrivateMessage(const std::string& sender, const std::string& message,
                                      const std::string& /*channelName*/) {
    GameManager& game = GameManager::Instance();
    // The service echoes our own messages: an invitation we sent is not one for us.
    if (sender != PlayFabId && message.find(kInvitation) != std::string::npos) {
        // The search above accepts the mark anywhere in the text, but the reader wants it as the
        // first field, so a message that merely mentions it ends in the warning.
        const std::optional<Invitation> invitation = ReadInvitation(message);
        if (!invitation) {
            Debug::LogWarning("Ignored a malformed invitation from " + sender);
        } else {
            // The sender's stake becomes the local payout before the dialog opens, so it is
            // already in place when the player answers.
            game.payoutCoins = invitation->stake;
            PhotonChatListener* dialog =
                game.invitationDialog ? game.invitationDialog->GetComponent<PhotonChatListener>() : nullptr;
            if (dialog) {
                dialog->senderID = sender;
                dialog->showInvitationDialog(invitation->name, invitation->room);
            }
        }
    }
    // Whatever its text, a private message from the player last challenged ends that challenge.
    // The echo of our own message carries our id and so does not match.
    if (!game.invitationID.empty() && game.invitationID == sender) game.invitationID.clear();
}

void PlayFabManager::OnStatusUpdate(const std::string& user, int status, bool /*gotMessage*/,
                                    const std::string& /*message*/) {
    Debug::Log("STATUS UPDATE CHAT!");
    Debug::Log("Status change for: " + user + " to: " + std::to_string(status));
    // Each entry is a pair of user id and status number as text. A known user is updated in place,
    // so there is one entry per user; an unknown one is appended.
    auto& statuses = GameManager::Instance().friendsStatuses;
    bool known = false;
    for (auto& entry : statuses) {
        if (entry.size() == 2 && entry[0] == user) {
            entry[1] = std::to_string(status);
            known = true;
        }
    }
    if (!known) statuses.push_back({user, std::to_string(status)});
    if (FacebookFriendsMenu* screen = FriendsScreen()) screen->updateFriendStatus(status, user);
}

// The tail must be "stake;room". With the name "Al" and the tail "500;R1" the message has exactly
// the four fields that ReadInvitation expects.
void PlayFabManager::challengeFriend(const std::string& friendId, const std::string& tail) {
    GameManager& game = GameManager::Instance();
    if (chatClient)
        chatClient->SendPrivateMessage(friendId, std::string(kInvitation) + ";" + game.nameMy + ";" + tail);
    game.invitationID = friendId;
    Debug::Log("Send invitation to: " + friendId);
}

void PlayFabManager::challengeFriendOnceRoomOpens(const std::string& friendId) {
    // There is a single slot: a later call replaces a friend still waiting, and an empty id means
    // that nobody is.
    pendingChallenge = friendId;
}

void PlayFabManager::SendPendingChallenge() {
    if (pendingChallenge.empty()) return; // looked at every frame, almost always empty
    GameManager& game = GameManager::Instance();
    // Keeps the challenge for a later frame until the room has an id, because the receiver refuses
    // an invitation with an empty room.
    if (game.privateRoomID.empty()) return;
    challengeFriend(pendingChallenge, std::to_string(game.payoutCoins) + ";" + game.privateRoomID);
    // Cleared once sent; otherwise Update would send the invitation again on each frame.
    pendingChallenge.clear();
}

void PlayFabManager::GetPlayfabFriends() {
    Debug::Log("IND");
    // The callbacks hold a bare this and may run after the manager is gone, so each tests this
    // token before touching a member.
    std::weak_ptr<int> alive = lifetime;
    BackendClient::Current().GetFriendsList(
        true,
        [this, alive](const std::vector<FriendInfo>& friends) {
            if (alive.expired()) return;
            Debug::Log("Friends list Playfab: " + std::to_string(friends.size()));
            GameManager& game = GameManager::Instance();
            // The ids of the previous list are withdrawn from chat before the new ones are added,
            // so that someone no longer a friend is not followed any more. For this the new ids
            // are remembered below.
            if (chatClient && !game.friendsIDForStatus.empty())
                chatClient->RemoveFriends(game.friendsIDForStatus);
            std::vector<std::string> ids;
            std::vector<std::string> names;
            for (size_t i = 0; i < friends.size(); ++i) {
                ids.push_back(friends[i].FriendPlayFabId);
                // An empty placeholder keeps names as long as ids. The real name comes later with
                // its own request, and the captured index i tells updateName which row it belongs
                // to, whatever order the answers take.
                names.emplace_back();
                Debug::Log("Title: " + friends[i].TitleDisplayName);
                const std::string displayName = friends[i].TitleDisplayName.empty()
                                                    ? friends[i].FriendPlayFabId
                                                    : friends[i].TitleDisplayName;
                BackendClient::Current().GetUserData(
                    displayName,
                    [alive, i](const UserDataMap& data) {
                        if (alive.expired()) return;
                        const auto name = data.find("PlayerName");
                        if (name == data.end()) return;
                        Debug::Log("Added " + name->second.Value);
                        if (FacebookFriendsMenu* screen = FriendsScreen())
                            screen->updateName(static_cast<int>(i), name->second.Value);
                    },
                    [this, alive](const BackendError& error) {
                        if (!alive.expired()) OnPlayFabError(error.errorMessage);
                    });
            }
            game.friendsIDForStatus = ids;
            if (chatClient && !ids.empty()) chatClient->AddFriends(ids);
            if (FacebookFriendsMenu* screen = FriendsScreen()) screen->addPlayFabFriends(ids, names);
            // Comes after the back-end friends are handed over, so the network's friends follow
            // them in the list.
            GetInvitableFriends();
        },
        [this, alive](const BackendError& error) {
            if (!alive.expired()) OnPlayFabError(error.errorMessage);
        });
}

void PlayFabManager::GetInvitableFriends() {
    FacebookManager* facebook = GameManager::Instance().facebookManager;
    if (world().prefs().GetString("LoggedType", "") != "Facebook" || !facebook) {
        // A player without the social network still needs the list shown, so the screen is told to
        // show it with nothing to add.
        if (FacebookFriendsMenu* screen = FriendsScreen()) screen->showFriends({}, {}, {});
        return;
    }
    facebook->social.API(kInvitableFriendsQuery, [](const SocialGraphResult& answer) {
        if (!answer.error.empty()) {
            Debug::Log("Something went wrong. " + answer.error);
            return;
        }
        // value() throws on anything but an object, so the type is tested before each use. A
        // "data" member of another type passes this line and is stopped by the is_array test
        // below.
        const nlohmann::json data = answer.result.is_object()
                                        ? answer.result.value("data", nlohmann::json::array())
                                        : nlohmann::json::array();
        Debug::Log("Friends Count: " + std::to_string(data.size()));
        FacebookFriendsMenu* screen = FriendsScreen();
        if (!screen || !data.is_array()) return;
        for (const nlohmann::json& entry : data) {
            if (!entry.is_object()) continue;
            // The default covers a missing picture only. One that is present but null comes
            // through as null, hence the further is_object test.
            const nlohmann::json picture = entry.value("picture", nlohmann::json::object());
            const nlohmann::json pictureData = picture.is_object()
                                                   ? picture.value("data", nlohmann::json::object())
                                                   : nlohmann::json::object();
            screen->AddFacebookFriend(TextOf(entry, "name"), TextOf(entry, "id"), TextOf(pictureData, "url"));
        }
        screen->showFacebookFriends();
    });
}

} // namespace dc
