#pragma once

#include "engine/core/Component.h"

namespace dc {

class Toggle;

// The settings window. Each toggle stands for a preference that stores 1 for off (a missing key
// means on): sounds, vibrations, notifications, friend requests and private-room invitations.
class SettingsWindowController : public Component {
public:
    Toggle* Sounds = nullptr;
    Toggle* Vibrations = nullptr;
    Toggle* Notifications = nullptr;
    Toggle* FriendsRequests = nullptr;
    Toggle* PrivateRoomRequests = nullptr;

    void Start() override;
};

} // namespace dc
