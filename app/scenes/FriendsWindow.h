#pragma once

namespace dc {

class GameObject;
class SceneArt;

// The friends window's content: the filter, the rows of back-end friends with their presence
// and their challenge and remove buttons, and the remove confirmation. `window` is the menu's
// "FriendsWindow"; showing it loads the list.
void BuildFriendsList(GameObject& window, GameObject& canvas, SceneArt& art);

// The private-room invitation a friend sends through the chat service ("InvitationDialog").
void BuildInvitationDialog(GameObject& canvas, SceneArt& art);

// The match screen's friend-request dialog ("InvitationDialog", a PhotonChatListener2): an
// opponent asked for friendship; accepting shows `addedFriendWindow`.
GameObject& BuildFriendRequestDialog(GameObject& canvas, SceneArt& art, GameObject& addedFriendWindow);

} // namespace dc
