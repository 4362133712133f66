/*
 * Adds a PolicyPlayer with the Best policy, either once or from a sceneLoaded listener; that
 * listener also sets the time scale on each load, so leaving GameScene puts it back to 1.
 */
#include "app/dev/MatchAutoplay.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "match/PolicyPlayer.h"

#include <string>

namespace dc {

void PlayLocalSeatByComputer() {
    GameObject::Create("PolicyPlayer").AddComponent<PolicyPlayer>(PolicyPlayer::Policy::Best);
}

void AutoplayEveryMatch(World& world, float matchTimeScale) {
    world.scenes().sceneLoaded.AddListener([&world, matchTimeScale](const std::string& name) {
        const bool match = name == "GameScene";
        world.time().timeScale = match ? matchTimeScale : 1;
        if (match) PlayLocalSeatByComputer();
    });
}

} // namespace dc
