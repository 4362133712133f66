/*
 * Forwards bot sequences to the free functions of the same names; the dc:: prefix keeps the
 * members from calling themselves.
 */
#include "account/PlayFabManager.h"
#include "engine/core/World.h"
#include "match/BotMoves.h"
#include "match/GameManager.h"

namespace dc {

std::string PlayFabManager::generateBotMoves() {
    return dc::generateBotMoves(world().random(), GameManager::Instance().playerTime);
}

void PlayFabManager::extractBotMoves(const std::string& bt) {
    dc::extractBotMoves(bt, GameManager::Instance());
}

} // namespace dc
