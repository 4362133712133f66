#pragma once

namespace dc {

class World;

enum class SwitchUserKind {
    // The menu's button: everything of this device's account is forgotten and no automatic login
    // follows; the player chooses on the login screen.
    Menu,
    // The relay connection was lost: the preferences stay, so the same account logs in again.
    ConnectionLost,
};

// Removes the long-lived login managers and the connection-lost dialog, resets the shared state
// and loads "LoginSplash".
void SwitchUser(World& world, SwitchUserKind kind);

} // namespace dc
