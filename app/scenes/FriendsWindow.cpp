#include "app/scenes/FriendsWindow.h"

#include "account/FacebookFriendsMenu.h"
#include "account/MyPlayerData.h"
#include "account/PhotonChatListener.h"
#include "account/PhotonChatListener2.h"
#include "account/PlayFabFriendScript.h"
#include "account/StaticStrings.h"
#include "app/scenes/SceneParts.h"
#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "online/MatchmakingManager.h"
#include "online/RelayConnection.h"
#include "online/SetMyData.h"

namespace dc {

namespace {

using namespace scene;

const Color kOnline = Color::FromBytes(46, 160, 90);
const Color kRowColor = Color::FromBytes(236, 232, 246);
const Color kRed = Color::FromBytes(206, 60, 70);

// One friend: avatar, name, presence and, for a back-end friend, the challenge and remove
// buttons; a social-network friend has an invite button instead (their actions are set by the
// friends window).
GameObject& FriendRow(GameObject& list, SceneArt& art, bool socialNetworkFriend) {
    GameObject& row = Child("Friend", list, {}, {540, 90});
    AddPanel(row, art, kRowColor);
    GameObject& avatar = Child("Avatar", row, {-225, 0}, {70, 70});
    AddImage(Child("FriendAvatar", avatar, {}, {70, 70}), art, "avatar-0");
    Text& name = AddText(Child("FriendName", row, {-90, 12}, {190, 40}), "", 26);
    name.color = kInk;
    auto& script = row.AddComponent<PlayFabFriendScript>();
    script.statusIndicator = &AddImage(Child("StatusIndicator", row, {-175, -22}, {16, 16}), art, "disc");
    script.statusIndicator->color = Color::FromBytes(150, 150, 150);
    script.statusIndicatorText = &AddText(Child("Status", row, {-90, -22}, {190, 30}), "Offline", 20);
    script.statusIndicatorText->color = kInk;
    TextButton(
        "InviteFriendButton", row, art, {95, 0}, {150, 60}, socialNetworkFriend ? "INVITE" : "PLAY", [] {},
        kOnline);
    if (!socialNetworkFriend)
        TextButton(
            "DeleteFriend", row, art, {220, 0}, {70, 60}, "X", [] {}, kRed);
    return row;
}

// Undoes the registration of the menu's invitation dialog as GameManager.invitationDialog when
// the menu goes: the dialog starts inactive, so its own component neither wakes to register it
// nor hears its destruction.
class InvitationDialogRegistration : public Component {
public:
    GameObject* dialog = nullptr;
    void OnDestroy() override {
        GameManager& game = GameManager::Instance();
        if (game.invitationDialog == dialog) game.invitationDialog = nullptr;
    }
};

// Tells the menu's invitation dialog when the relay client is back on its master server, which
// is when an invitation accepted inside another room can be joined. It lives beside the relay
// connection (kept across scene loads) and finds the dialog of the current menu, if any.
class InvitationRelayLink : public Component, public RelayCallbacks {
public:
    void Awake() override { gameObject().GetComponent<RelayConnection>()->client.AddCallbackTarget(this); }
    void OnDestroy() override {
        if (auto* connection = gameObject().GetComponent<RelayConnection>())
            connection->client.RemoveCallbackTarget(this);
    }
    void OnConnectedToMaster() override {
        GameObject* dialog = GameManager::Instance().invitationDialog;
        if (auto* listener = dialog ? dialog->GetComponent<PhotonChatListener>() : nullptr)
            listener->OnConnectedToMaster();
    }
};

// A challenge opens a private room at the lowest stake; the invitation names it once created.
void OpenPrivateRoomForChallenge() {
    GameManager& game = GameManager::Instance();
    game.type = MyGameType::Private;
    game.JoinedByID = false;
    game.payoutCoins = StaticStrings::bidValues.front();
    MatchmakingManager::Instance().CreatePrivateRoom();
    if (SetMyData* screen =
            game.matchPlayerObject ? game.matchPlayerObject->GetComponent<SetMyData>() : nullptr)
        screen->MatchPlayer();
}

// The invited side joins the friend's room and waits on the matchmaking screen.
void JoinChallengeRoom(const std::string& room) {
    GameManager& game = GameManager::Instance();
    MatchmakingManager& matchmaking = MatchmakingManager::Instance();
    matchmaking.roomname = room;
    matchmaking.join();
    if (SetMyData* screen =
            game.matchPlayerObject ? game.matchPlayerObject->GetComponent<SetMyData>() : nullptr)
        screen->MatchPlayer();
}

} // namespace

void BuildFriendsList(GameObject& window, GameObject& canvas, SceneArt& art) {
    auto& friends = window.AddComponent<FacebookFriendsMenu>();
    friends.friendsMenu = &window;
    GameObject& filter = Child("Filter", window, {0, 230}, {500, 60});
    AddPanel(filter, art, kRowColor);
    auto& field = filter.AddComponent<InputField>();
    field.textComponent = &AddText(Child("Text", filter, {}, {480, 50}), "", 26);
    field.textComponent->color = kInk;
    field.onValueChanged.AddListener([&friends](const std::string&) { friends.FilterFriends(); });
    friends.filterInputField = &field;

    GameObject& list = Child("List", window, {0, -60}, {560, 500});
    list.AddComponent<VerticalLayoutGroup>().spacing = {0, 10};
    friends.list = &list;
    friends.friendPrefab = [&art](GameObject& parent) -> GameObject& { return FriendRow(parent, art, true); };
    friends.friendPrefab2 = [&art](GameObject& parent) -> GameObject& {
        return FriendRow(parent, art, false);
    };
    friends.openPrivateRoom = OpenPrivateRoomForChallenge;

    GameObject& confirm = PopupWindow("RemoveFriendDialog", canvas, art, {560, 320});
    friends.confirmDialog = &confirm;
    friends.confirmDialogText = &AddText(Child("Text", confirm, {0, 50}, {500, 120}), "", 28);
    friends.confirmDialogText->color = kInk;
    friends.confirmDialogButton =
        &TextButton("RemoveButton", confirm, art, {0, -90}, {220, 70}, "REMOVE", [] {});
    CloseButton(confirm, art);
}

void BuildInvitationDialog(GameObject& canvas, SceneArt& art) {
    GameObject& dialog = PopupWindow("InvitationDialog", canvas, art, {600, 400});
    dialog.AddComponent<Animator>();
    auto& listener = dialog.AddComponent<PhotonChatListener>();
    listener.text = &AddText(Child("Text", dialog, {0, 90}, {540, 100}), "", 30);
    listener.text->color = kInk;
    AddImage(Child("Coin", dialog, {-60, 0}, {50, 50}), art, "coin");
    listener.payoutCoinsText = &AddText(Child("PayoutCoins", dialog, {30, 0}, {160, 50}), "", 30);
    listener.payoutCoinsText->color = kInk;
    PhotonChatListener* self = &listener;
    listener.acceptButton = &TextButton(
        "AcceptButton", dialog, art, {-130, -120}, {220, 80}, "ACCEPT",
        [self] { self->hideDialog("accepted"); }, kOnline);
    listener.rejectButton = &TextButton(
        "RejectButton", dialog, art, {130, -120}, {220, 80}, "REJECT",
        [self] { self->hideDialog("rejected"); }, kRed);
    listener.okButton =
        &TextButton("OkButton", dialog, art, {0, -120}, {220, 80}, "OK", [self] { self->hideDialog("ok"); });
    listener.joinRoom = JoinChallengeRoom;
    // Accepting while waiting in another room leaves that room first.
    listener.inRoom = [] { return RelayConnection::Instance().client.InRoom(); };
    listener.leaveRoom = [] { RelayConnection::Instance().client.LeaveRoom(); };
    GameObject& relay = RelayConnection::Instance().gameObject();
    if (!relay.GetComponent<InvitationRelayLink>()) relay.AddComponent<InvitationRelayLink>();
    // A window starts inactive, before its components wake: registered here.
    GameManager::Instance().invitationDialog = &dialog;
    canvas.AddComponent<InvitationDialogRegistration>().dialog = &dialog;
}

GameObject& BuildFriendRequestDialog(GameObject& canvas, SceneArt& art, GameObject& addedFriendWindow) {
    GameObject& dialog = PopupWindow("InvitationDialog", canvas, art, {600, 340});
    dialog.AddComponent<Animator>();
    auto& request = dialog.AddComponent<PhotonChatListener2>();
    request.addedFriendWindow = &addedFriendWindow;
    request.text = &AddText(Child("Text", dialog, {0, 60}, {540, 120}), "", 30);
    request.text->color = kInk;
    PhotonChatListener2* self = &request;
    request.acceptButton = &TextButton(
        "AcceptButton", dialog, art, {-130, -100}, {220, 80}, "ACCEPT", [self] { self->accept(); }, kOnline);
    request.rejectButton = &TextButton(
        "RejectButton", dialog, art, {130, -100}, {220, 80}, "REJECT", [self] { self->hideDialog(); }, kRed);
    return dialog;
}

} // namespace dc
