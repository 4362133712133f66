#pragma once

#include <functional>

namespace dc {

// How the menu starts an online match: the quick-game button and the table buttons outside
// offline mode call `startRandomGame` (the matchmaking screen, then joining a random room with
// GameManager's mode, type, table and stake). The program fills it for its world
// (`world.singleton<OnlineMatchmaking>()`) once the online side offers matchmaking; while it is
// empty the menu shows its own waiting panel instead.
struct OnlineMatchmaking {
    std::function<void()> startRandomGame;
};

} // namespace dc
