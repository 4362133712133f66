#pragma once

#include <array>
#include <cstdint>

struct SDL_Renderer;
struct SDL_Texture;

namespace dc::render {

struct Corner {
    float x = 0, y = 0;
    bool operator==(const Corner&) const = default;
};

// One picture on screen, fully resolved to output pixels: the renderer turns
// the hierarchy into a list of these each frame, and an unchanged list means
// an unchanged screen.
struct DrawCommand {
    SDL_Texture* texture = nullptr; // nullptr: a plain colour
    // top-left, top-right, bottom-right, bottom-left, in output pixels; any affine shape
    std::array<Corner, 4> corners;
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    // Radial fill: the share of a full turn that is drawn, clockwise from the
    // top; 1 draws the whole picture.
    float radialFill = 1;
    // Nine-slice: the border of the picture, as a share of its width and height
    // (0: stretched whole), and the same border on screen in pixels.
    float sliceU = 0, sliceV = 0;
    float slicePixelsX = 0, slicePixelsY = 0;

    bool operator==(const DrawCommand&) const = default;
};

void Draw(SDL_Renderer* renderer, const DrawCommand& command);

} // namespace dc::render
