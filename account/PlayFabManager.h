#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dc {

// The long-lived back-end manager (object "PlayFabManager", survives scene loads). Its members
// are defined in one source file per concern: PlayFabManager_data.cpp (player data), and the
// login and friends files of their subsystems. Its relay side is its own component,
// online/MatchmakingManager.
class PlayFabManager : public Component {
public:
    // The local back-end account identifier (set by the login flows).
    std::string PlayFabId;
    // The relay authentication token issued by the back-end.
    std::string authToken;
    // Relay state, set by the relay side (online/MatchmakingManager); the menu-loading wait reads them.
    bool isInMaster = false;
    bool isInLobby = false;

    // Plays the coin fly effect with that many coins; empty until the effect exists.
    std::function<void(int coins)> coinFlyEffect;

    // Player data (PlayFabManager_data.cpp).
    // Loads the local record into GameManager, then loads "MenuScene" once the relay client is
    // in its lobby.
    void getPlayerDataRequest();
    void setInitNewAccountData(bool fb);
    // Writes the initial record only if the account has none for this title.
    void CheckIfFirstTitleLogin(const std::string& playFabId, bool fb);
    // Adds count coins to the local record (negative for a deduction; callers check the balance).
    void addCoinsRequest(int count);
    void updateBoughtChats(int index);
    void UpdateBoughtEmojis(int index);

    // Computer-player sequences "bt" (PlayFabManager_bots.cpp).
    std::string generateBotMoves();
    void extractBotMoves(const std::string& bt);

private:
    Routine waitForLobbyThenLoadMenu();

    Coroutine menuLoadingWait;
    // Back-end answers check it, so none runs on a destroyed manager.
    std::shared_ptr<int> lifetime = std::make_shared<int>();
};

} // namespace dc
