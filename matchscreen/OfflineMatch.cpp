#include "matchscreen/OfflineMatch.h"

#include "engine/core/World.h"
#include "match/BotMoves.h"
#include "match/GameManager.h"
#include "matchscreen/ComputerNames.h"
#include "matchscreen/MatchRoom.h"

#include <algorithm>
#include <string_view>

namespace dc {

const std::vector<std::string>& DefaultComputerNames() {
    static const std::vector<std::string> names = SplitNameList(ComputerNamesText());
    return names;
}

std::vector<std::string> DrawDistinctNames(World& world, const std::vector<std::string>& nameList,
                                           int count) {
    // As many as asked for, or as there are distinct names: those are counted only up to what is
    // asked for (a set of the whole list cost more than the rest of a match's set-up).
    std::vector<std::string_view> distinct;
    for (const std::string& name : nameList) {
        if (static_cast<int>(distinct.size()) >= count) break;
        if (std::find(distinct.begin(), distinct.end(), name) == distinct.end()) distinct.push_back(name);
    }
    const int wanted = static_cast<int>(distinct.size());
    std::vector<std::string> chosen;
    while (static_cast<int>(chosen.size()) < wanted) {
        const std::string& name = nameList[world.random().Range(0, static_cast<int>(nameList.size()))];
        if (std::find(chosen.begin(), chosen.end(), name) == chosen.end()) chosen.push_back(name);
    }
    return chosen;
}

void PrepareOfflineMatch(World& world, const std::vector<std::string>& nameList,
                         const std::vector<std::shared_ptr<Sprite>>& avatars) {
    GameManager& gm = GameManager::Instance();
    gm.resetAllData();
    gm.offlineMode = true;
    gm.roomOwner = true;
    // There is no room: nothing may reach the room of an earlier online match.
    gm.matchRelay = std::make_shared<OfflineMatchRelay>();
    MatchRoom::Install(world, nullptr);

    const int opponents = std::clamp(gm.requiredPlayers - 1, 0, static_cast<int>(gm.opponentsIDs.size()));
    const std::vector<std::string> names = DrawDistinctNames(world, nameList, opponents);
    // The last picture is never given to a computer seat, and no two seats share one while there
    // are enough. One draw per seat, as ever, so the device's random sequence goes on unchanged.
    const int pictures = static_cast<int>(avatars.size()) - 1;
    std::vector<std::shared_ptr<Sprite>> faces;
    for (int slot = 0; slot < opponents; ++slot) {
        gm.opponentsIDs[slot] = "_BOT" + std::to_string(slot);
        gm.opponentsNames[slot] = slot < static_cast<int>(names.size()) ? names[slot] : gm.opponentsIDs[slot];
        if (pictures <= 0) {
            gm.opponentsAvatars[slot] = nullptr;
            continue;
        }
        if (faces.empty()) faces.assign(avatars.begin(), avatars.begin() + pictures);
        const auto face = faces.begin() + world.random().Range(0, static_cast<int>(faces.size()));
        gm.opponentsAvatars[slot] = *face;
        faces.erase(face);
    }

    extractBotMoves(generateBotMoves(world.random(), gm.playerTime), gm);
    gm.firstPlayerInGame = world.random().Range(0, opponents + 1);

    gm.GameScene = "GameScene";
    if (!gm.gameSceneStarted) {
        world.scenes().LoadScene(gm.GameScene);
        gm.gameSceneStarted = true;
    }
}

} // namespace dc
