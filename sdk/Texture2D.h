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

// Decodes PNG, JPEG and the other formats of SDL_image; none when the bytes are no image.
std::optional<Texture2D> DecodeTexture(std::string_view bytes);

} // namespace dc::QiriSDK
