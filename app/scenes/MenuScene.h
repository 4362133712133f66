#pragma once

namespace dc {

class SceneArt;
class World;

// Registers "MenuScene", the hub the login leads to.
void RegisterMenuScene(World& world, SceneArt& art);

} // namespace dc
