/*
 * Creates an empty sprite on a name's first request and returns that same one afterwards.
 */
#include "app/scenes/SceneArt.h"

#include "engine/ui/Sprite.h"

namespace dc {

std::shared_ptr<Sprite> BlankArt::Get(const std::string& name) {
    std::shared_ptr<Sprite>& sprite = sprites[name];
    if (!sprite) sprite = Sprite::Create(name, 0, 0, {});
    return sprite;
}

} // namespace dc
