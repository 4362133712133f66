#pragma once

namespace dc {

class SceneArt;
class World;

// Builds the main menu "MenuScene" in the current scene of `world`: the top bar (avatar, name,
// coins, Gems), the menu buttons, the table selection, the matchmaking panel and every window of
// the menu (player information, profile editor, settings, nickname, rate, not enough coins, video
// reward, shop, friends, invitation), with each component's fields wired. `art` must outlive
// the scene.
void BuildMenuScene(World& world, SceneArt& art);

// Registers "MenuScene" with the world's scene manager.
void RegisterMenuScene(World& world, SceneArt& art);

} // namespace dc
