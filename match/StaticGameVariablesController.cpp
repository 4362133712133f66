/*
 * Keeps its element alive across scene loads until destroy() asks for its removal.
 */
#include "match/StaticGameVariablesController.h"

#include "engine/core/GameObject.h"

namespace dc {

void StaticGameVariablesController::Start() {
    gameObject().DontDestroyOnLoad();
}

void StaticGameVariablesController::destroy() {
    GameObject::Destroy(gameObject());
}

} // namespace dc
