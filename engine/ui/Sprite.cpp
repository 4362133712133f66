/*
 * Builds sprites from raw RGBA bytes or one flat colour and reads single pixels back. Filled ends
 * in Create, so both meet its check that the bytes fit the size.
 */
#include "engine/ui/Sprite.h"

#include <cmath>
#include <stdexcept>

namespace dc {

std::shared_ptr<Sprite> Sprite::Create(std::string name, int width, int height,
                                       std::vector<std::uint8_t> rgba) {
    // The cast makes the whole product std::size_t, so it is not computed in int.
    if (width < 0 || height < 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        throw std::invalid_argument("Sprite " + name + ": pixel data does not match its size");
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->name = std::move(name);
    sprite->width = width;
    sprite->height = height;
    sprite->pixels = std::move(rgba);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::Filled(std::string name, int width, int height, Color color) {
    auto byte = [](float v) {
        // Clamping first keeps the result within 0 to 255; 0.5 gives 127.5, which rounds to 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = byte(color.r);
        rgba[i + 1] = byte(color.g);
        rgba[i + 2] = byte(color.b);
        rgba[i + 3] = byte(color.a);
    }
    return Create(std::move(name), width, height, std::move(rgba));
}

Color Sprite::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
    // In a sprite 3 wide, pixel (2, 1) starts at byte (1 * 3 + 2) * 4 = 20.
    std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return Color::FromBytes(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
}

} // namespace dc
