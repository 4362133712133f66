#pragma once

#include "engine/core/Component.h"

#include <memory>
#include <string>

namespace dc {

class GameObject;
class MatchRelay;

// The first human opponent of the match (not this player, not a computer seat), or "".
std::string FirstOpponentId(const std::string& localId);

// The match screen's small menu with its add-friend button: adds the first opponent as a friend
// and tells the others with event 192 (AddedOpponent).
class PlayFabAddFriend : public Component {
public:
    MatchRelay* relay = nullptr;

    void AddFriend();
    void showMenu();
    void hideMenu();

private:
    void Play(const char* state);

    std::shared_ptr<int> lifetime = std::make_shared<int>();
};

// When the match screen starts: registers the small menu and its add-friend button, and hides
// the button when there is nobody to add (offline) or the opponent is a friend already.
class CheckIfPlayerIsFriend : public Component {
public:
    GameObject* mainObject = nullptr;
    GameObject* AddFriendButton = nullptr;

    void Start() override;

private:
    std::shared_ptr<int> lifetime = std::make_shared<int>();
};

// Hides the add-friend button and takes its height off the small menu.
void HideAddFriendButton();

} // namespace dc
