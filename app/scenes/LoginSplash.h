#pragma once

namespace dc {

class SceneArt;
class World;

// Builds "LoginSplash" in the current scene of `world`: the splash, the login canvas (social,
// guest and e-mail entries), the e-mail login, register and forgot-password dialogs, the social
// network's login dialog, and, when they do not exist yet, the long-lived PlayFabManager,
// FacebookManager, connection-lost dialog and reconnecting window, with every field wired.
// `art` must outlive the scene.
void BuildLoginSplash(World& world, SceneArt& art);

// Registers "LoginSplash" with the world's scene manager.
void RegisterLoginSplash(World& world, SceneArt& art);

} // namespace dc
