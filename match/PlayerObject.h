#pragma once

#include "platform/backend/UserData.h"

#include <memory>
#include <string>
#include <vector>

namespace dc {

class GameObject;
class MyPlayerData;
class Random;
struct Sprite;

// One seat of the current match: who sits there, the board elements bound to the seat (by the
// match screen), and the seat's Ludo progress.
class PlayerObject {
public:
    // Stores name, id and avatar; an id containing "_BOT" anywhere marks a computer seat. The
    // profile record is filled in above this layer: invented statistics for a computer seat
    // (InventedBotStatistics), the back-end's answer for a human (getPlayerDataRequest).
    PlayerObject(std::string name, std::string id, std::shared_ptr<Sprite> avatar);

    static bool IsBotId(const std::string& id);

    // The made-up statistics of a computer seat's profile, drawn from the device's local random
    // source (they never touch the board): "GamesPlayed" [500, 1000), "TwoPlayerWins" and
    // "FourPlayerWins" [1, 250), "TotalEarnings" 100 x [10000, 50000), "Coins" 100 x [1, 10000).
    static UserDataMap InventedBotStatistics(Random& local);

    GameObject* dice = nullptr;     // carries a GameDiceController
    std::vector<GameObject*> pawns; // four, each carrying a LudoPawnController
    GameObject* homeLockObjects = nullptr;
    bool canEnterHome = false; // set by the seat's first capture
    std::string name;
    std::shared_ptr<Sprite> avatar;
    std::string id;
    GameObject* timer = nullptr;
    GameObject* AvatarObject = nullptr;
    GameObject* ChatBubble = nullptr;
    GameObject* ChatBubbleText = nullptr;
    GameObject* ChatbubbleImage = nullptr;
    std::shared_ptr<MyPlayerData> data;
    bool isBot = false;
    int finishedPawns = 0;
};

} // namespace dc
