#pragma once

#include <array>
#include <cstdint>

struct SDL_Rect;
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
    // The sprite's version: a texture renewed in place (a video's picture) is drawn anew.
    std::uint64_t textureVersion = 0;
    // top-left, top-right, bottom-right, bottom-left, in output pixels; any affine shape
    std::array<Corner, 4> corners;
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    // The part of the texture shown (horizontal and vertical fills crop it).
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    // Radial fill: the share of a full turn that is drawn, starting at
    // `radialStart` (quarter turns clockwise from the top) and going clockwise
    // or not; 1 draws the whole picture.
    float radialFill = 1;
    int radialStart = 0;
    bool radialClockwise = true;
    // Nine-slice: the border of the picture, as a share of its width and height
    // (0: stretched whole), and the same border on screen in pixels.
    float sliceU = 0, sliceV = 0;
    float slicePixelsX = 0, slicePixelsY = 0;

    // Drawing is limited to this rectangle of output pixels when clipW >= 0.
    int clipX = 0, clipY = 0, clipW = -1, clipH = -1;

    bool operator==(const DrawCommand&) const = default;
};

// Draws the command; with `area`, only the part inside it.
void Draw(SDL_Renderer* renderer, const DrawCommand& command, const SDL_Rect* area = nullptr);

} // namespace dc::render
