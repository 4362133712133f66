#pragma once

namespace dc {

class SceneArt;
class StaticGameVariablesController;
class World;

// Builds the match scene "GameScene" in the current scene of `world`: the board with its squares
// and pawns, the four slot panels with timers, dice, chat bubbles and home locks, the prize
// panels, the windows (player information, chat, finish window, friend dialogs) and the match
// screen with every field wired. `art` must outlive the scene.
void BuildGameScene(World& world, SceneArt& art);

// The avatar and emoji tables (element "StaticGameVariablesContainer", kept across scene loads):
// the existing ones, or new ones filled from `art` when the login scene did not make them.
StaticGameVariablesController& EnsureImageTables(SceneArt& art);

// Registers "GameScene" with the world's scene manager.
void RegisterGameScene(World& world, SceneArt& art);

} // namespace dc
