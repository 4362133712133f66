#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dc {

// A picture made in code: RGBA pixels, row by row from the top.
struct Sprite {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4 bytes
    // Grows whenever the pixels change in place (a video's pictures), so drawn copies are renewed.
    std::uint64_t version = 0;
    // Nine-slice borders in pixels (left, bottom, right, top) for Sliced images.
    float borderLeft = 0;
    float borderBottom = 0;
    float borderRight = 0;
    float borderTop = 0;

    static std::shared_ptr<Sprite> Create(std::string name, int width, int height,
                                          std::vector<std::uint8_t> rgba);
    static std::shared_ptr<Sprite> Filled(std::string name, int width, int height, Color color);
    Color PixelAt(int x, int y) const;
};

} // namespace dc
