#pragma once

#include <memory>
#include <string>
#include <vector>

namespace dc {

struct Sprite;
class World;

// Starts an offline match against the computer in `world` — the one way both the client and the
// simulator start one. The match configuration (mode, type, stake, requiredPlayers) is read from
// GameManager as the menu left it. The shared state is reset, offline mode set (no relay room:
// events go nowhere), the requiredPlayers - 1 opponent slots are filled with computer seats
// "_BOT0", "_BOT1", ... (names drawn from `nameList`, avatars at random from `avatars` without
// the last picture, both from the device's local random source), "bt" and the first seat are
// drawn locally, and "GameScene" is loaded (at the end of the frame) unless a match scene load
// has already started.
void PrepareOfflineMatch(World& world, const std::vector<std::string>& nameList,
                         const std::vector<std::shared_ptr<Sprite>>& avatars);

// The built-in computer-player names (ComputerNamesText), for starts without the menu's RandomName.
const std::vector<std::string>& DefaultComputerNames();

// `count` distinct names drawn uniformly from `nameList` (fewer when the list holds fewer).
std::vector<std::string> DrawDistinctNames(World& world, const std::vector<std::string>& nameList, int count);

} // namespace dc
