#pragma once

#include "engine/render/Damage.h"
#include "engine/render/DrawCommand.h"
#include "engine/render/Letterbox.h"
#include "engine/render/TextCache.h"
#include "engine/render/TextureCache.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace dc {
class World;
}

namespace dc::render {

// Turns the active hierarchy of a world into draw commands and draws them:
// images (sprite, colour, radial and linear fills, nine-slice, preserved
// aspect), texts, buttons dimmed while not interactable, masks, and the
// scale and rotation of every ancestor.
class SceneDrawer {
public:
    SceneDrawer(SDL_Renderer* renderer, const std::filesystem::path& fontFolder);

    // Rebuilds the command list for the window's current letterbox; true when
    // the picture differs from the one drawn last.
    bool Prepare(World& world, const Letterbox& box);
    // After a Prepare that found a change: whether the only change is pictures renewed in place
    // (a clip's next frame), with nothing moved, added or taken away.
    bool onlyRenewedInPlace() const;
    // Clears the window (bars included) and draws the prepared commands.
    void Draw();
    // Draws only where the prepared commands differ from the ones drawn last, over what is
    // still on the target (a software renderer's window pixels), and returns those areas.
    std::vector<PixelRect> DrawChanged();
    const TextCache& texts() const { return texts_; }

private:
    void Remember();

    SDL_Renderer* renderer_;
    TextureCache textures_;
    TextCache texts_;
    std::vector<DrawCommand> commands_;
    std::vector<DrawCommand> drawn_;
    std::uint64_t drawnGeneration_ = ~0ull;
    Letterbox box_;
    std::uint64_t frames_ = 0;
};

} // namespace dc::render
