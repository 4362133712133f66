#pragma once

#include "engine/core/Component.h"
#include "sdk/Lifetime.h"

#include <functional>

namespace dc {

class DataUI;
class GameObject;
class InputField;
class Text;

// The invitation screen: the player's own code and link, and redeeming a friend's code.
class Invite : public Component {
public:
    Text* inviteCode = nullptr;
    Text* inviteUrl = nullptr;
    Text* count = nullptr;
    Text* reward = nullptr;
    GameObject* Receive = nullptr; // the panel for entering a friend's code
    InputField* inputField = nullptr;
    Text* invitePs = nullptr;
    Text* fillPs = nullptr;
    DataUI* UI = nullptr;
    int fillInviteRewardAmount = 0;
    // Told of the Gems a redeemed code earned (the scene shows them flying to the balance).
    std::function<void(int gems)> gemsEarned;

    // Bound to opening the screen.
    void Initialize();
    // Bound to the redeem button.
    void GetReceive();

private:
    void RequestUserInfo();
    Lifetime lifetime_;
};

// Shows the coin reward for inviting a friend; the scene sets the amount from the static
// configuration (rewardCoinsForFriendInvite).
class InviteRewardTextScript : public Component {
public:
    int rewardCoinsForFriendInvite = 250;
    void Start() override;
};

} // namespace dc
