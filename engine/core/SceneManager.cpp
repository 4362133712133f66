/*
 * Stores scene builders by name; registering a name again replaces its builder.
 */
#include "engine/core/SceneManager.h"

namespace dc {

void SceneManager::Register(std::string name, Builder build) {
    scenes_[std::move(name)] = std::move(build);
}

} // namespace dc
