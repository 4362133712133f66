#include "server/social/SocialPicture.h"

#include <cstdint>
#include <functional>

namespace dc::server {

namespace {

void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

} // namespace

std::string SocialPicture(const std::string& accountId, int size) {
    const uint32_t hash = static_cast<uint32_t>(std::hash<std::string>{}(accountId));
    const uint8_t red = 60 + hash % 150, green = 60 + (hash >> 8) % 150, blue = 60 + (hash >> 16) % 150;
    const int rowBytes = (size * 3 + 3) / 4 * 4;
    const uint32_t pixelBytes = uint32_t(rowBytes * size);
    std::string bmp = "BM";
    PutLittleEndian(bmp, 54 + pixelBytes, 4);
    PutLittleEndian(bmp, 0, 4);
    PutLittleEndian(bmp, 54, 4);
    PutLittleEndian(bmp, 40, 4); // BITMAPINFOHEADER
    PutLittleEndian(bmp, uint32_t(size), 4);
    PutLittleEndian(bmp, uint32_t(size), 4);
    PutLittleEndian(bmp, 1, 2);
    PutLittleEndian(bmp, 24, 2);
    PutLittleEndian(bmp, 0, 4);
    PutLittleEndian(bmp, pixelBytes, 4);
    PutLittleEndian(bmp, 2835, 4);
    PutLittleEndian(bmp, 2835, 4);
    PutLittleEndian(bmp, 0, 4);
    PutLittleEndian(bmp, 0, 4);
    const float centre = (size - 1) / 2.0f, radius = size * 0.42f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = x - centre, dy = y - centre;
            const bool inside = dx * dx + dy * dy <= radius * radius;
            // BMP pixels are blue, green, red.
            bmp += static_cast<char>(inside ? blue : 235);
            bmp += static_cast<char>(inside ? green : 232);
            bmp += static_cast<char>(inside ? red : 240);
        }
        bmp.append(size_t(rowBytes - size * 3), '\0');
    }
    return bmp;
}

} // namespace dc::server
