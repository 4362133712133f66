/*
 * Provides the current world's GameManager and resets its match state. A World::Scope has to be
 * active before Instance() is called.
 */
#include "match/GameManager.h"

#include "engine/core/World.h"

namespace dc {

GameManager& GameManager::Instance() {
    return World::current()->singleton<GameManager>();
}

// Leaves playfabManager, currentPlayer and the computer seats' sequences untouched.
void GameManager::resetAllData() {
    gameSceneStarted = false;
    readyPlayersCount = 1;
    currentPlayersCount = 0;
    offlineMode = false;
    stopTimer = false;
    opponentDisconnected = false;
    opponentActive = true;
    opponentsIDs = {};
    opponentsAvatars = {};
    opponentsNames = {};
}

void GameManager::resetTurnVariables() {
    stopTimer = false;
}

} // namespace dc
