#pragma once

namespace dc {

class GameObject;
class SceneArt;
class World;

// The screens of the menu scene before an online match: the game set-up screen, the
// private-code dialog and the matchmaking screen.
struct MatchSetupScreens {
    GameObject* gameConfiguration = nullptr; // the set-up screen (GameConfigrationController)
    GameObject* matchmaking = nullptr;       // carries SetMyData and ControlAvatars
    GameObject* matchPlayersCanvas = nullptr;
    GameObject* backButton = nullptr;
};

// Adds the screens to the menu's canvas (720 × 1280) with the match screen's art. Object paths
// are in docs/screens.md.
MatchSetupScreens BuildMatchSetupScreens(GameObject& canvas, SceneArt& art);

} // namespace dc
