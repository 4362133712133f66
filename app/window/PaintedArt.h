#pragma once

#include "app/scenes/SceneArt.h"

namespace dc {

// The scene's pictures for the windowed client: the procedural art of app/assets, by the names
// SceneArt lists. Unknown names get a white picture, so a missing name shows as a plain shape
// rather than nothing.
class PaintedArt final : public SceneArt {
public:
    std::shared_ptr<Sprite> Get(const std::string& name) override;
    int AvatarCount() const override;
    int EmojiCount() const override;
};

} // namespace dc
