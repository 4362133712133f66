/*
 * Builds a PNG in memory from an account id and a size. The id's hash picks the disc colour, the
 * pixels are laid out as raw rows and compressed with zlib, and the result is wrapped in the
 * chunks a PNG reader expects.
 */
#include "server/social/SocialPicture.h"

#include <cstdint>
#include <functional>
#include <zlib.h>

namespace dc::server {

namespace {

void PutBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

// length | type | data | CRC of type and data
void PutChunk(std::string& png, const char* type, const std::string& data) {
    // The length counts the data alone, while the CRC below also covers the four type letters.
    PutBigEndian(png, uint32_t(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    PutBigEndian(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

} // namespace

std::string SocialPicture(const std::string& accountId, int size) {
    const uint32_t hash = static_cast<uint32_t>(std::hash<std::string>{}(accountId));
    // Each channel falls between 60 and 209, so the disc is always darker than the ground.
    const char disc[3] = {char(60 + hash % 150), char(60 + (hash >> 8) % 150), char(60 + (hash >> 16) % 150)};
    const char ground[3] = {char(240), char(232), char(235)};
    // For size 200 the centre is 99.5 and the radius 84, which keeps the disc symmetric.
    const float centre = (size - 1) / 2.0f, radius = size * 0.42f;
    std::string rows; // each row: filter type 0, then RGB pixels
    for (int y = 0; y < size; ++y) {
        rows += '\0';
        for (int x = 0; x < size; ++x) {
            const float dx = x - centre, dy = y - centre;
            rows.append(dx * dx + dy * dy <= radius * radius ? disc : ground, 3);
        }
    }
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()));
    // compress has set packedSize to the bytes really written.
    packed.resize(packedSize);

    std::string header;
    PutBigEndian(header, uint32_t(size));
    PutBigEndian(header, uint32_t(size));
    // The explicit length keeps the zero bytes, which would otherwise end the string.
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter set, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", "");
    return png;
}

} // namespace dc::server
