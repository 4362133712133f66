#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dc::QiriSDK {

// A decoded image: RGBA, 8 bits per channel, rows from the top.
struct Texture2D {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Decodes a PNG or JPEG of at most 8 MiB and 4096 x 4096 pixels; none for anything else. The
// size and kind are read from the header first, so a refused picture is never decoded.
std::optional<Texture2D> DecodeTexture(std::string_view bytes);

} // namespace dc::QiriSDK
