/*
 * Turns PNG or JPEG bytes into tightly packed RGBA pixels. ReadHeader finds the kind and announced
 * size by hand, DecodeTexture holds them against its limits, and only then does SDL_image decode
 * with the loader for that kind. The pixels are copied into the result, so no SDL surface outlives
 * the call.
 */
#include "sdk/Texture2D.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstring>

namespace dc::QiriSDK {

namespace {

enum class ImageKind { Png, Jpeg };

struct ImageHeader {
    ImageKind kind;
    int width = 0;
    int height = 0;
};

// Reads `count` bytes, most significant first: 0x01 0x2C gives 1 * 256 + 44 = 300. Callers must
// have checked that the range lies inside `bytes`.
unsigned Big(std::string_view bytes, std::size_t at, int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The kind and size a PNG or JPEG announces before any of it is decoded; none for any other
// bytes, and for a JPEG whose frame header cannot be found.
std::optional<ImageHeader> ReadHeader(std::string_view bytes) {
    static constexpr char kPng[] = "\x89PNG\r\n\x1a\n";
    // 24 bytes reach to the end of the height: signature, chunk length, "IHDR", then width at 16
    // and height at 20.
    if (bytes.size() >= 24 && bytes.compare(0, 8, kPng, 8) == 0 && bytes.compare(12, 4, "IHDR") == 0) {
        unsigned width = Big(bytes, 16, 4), height = Big(bytes, 20, 4);
        // Keeps both values within int before the casts below.
        if (width > 1u << 30 || height > 1u << 30) return std::nullopt;
        return ImageHeader{ImageKind::Png, static_cast<int>(width), static_cast<int>(height)};
    }
    if (bytes.size() < 4 || bytes.compare(0, 3, "\xFF\xD8\xFF") != 0) return std::nullopt;
    // Segments up to the frame header, which carries the size.
    std::size_t at = 2;
    while (at + 4 <= bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) {
        unsigned marker = static_cast<unsigned char>(bytes[at + 1]);
        // A marker may be preceded by extra 0xFF fill bytes; step over one at a time.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // C4, C8 and CC lie in the frame range but mark other segments, which carry no picture
        // size.
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && at + 9 <= bytes.size()) {
            return ImageHeader{ImageKind::Jpeg, static_cast<int>(Big(bytes, at + 7, 2)),
                               static_cast<int>(Big(bytes, at + 5, 2))};
        }
        // The segment length counts its own two bytes but not the marker's, so a length of 16 at
        // offset 2 leads to offset 20. Even a length of 0 moves forward, so the loop ends.
        at += 2 + Big(bytes, at + 2, 2);
    }
    return std::nullopt;
}

} // namespace

std::optional<Texture2D> DecodeTexture(std::string_view bytes) {
    // Promotion pictures are small banners: anything else is refused before it is decoded.
    constexpr std::size_t kMaxBytes = 8 * 1024 * 1024;
    constexpr int kMaxSide = 4096;
    // The byte limit also keeps the size within the int that SDL takes below.
    if (bytes.empty() || bytes.size() > kMaxBytes) return std::nullopt;
    std::optional<ImageHeader> header = ReadHeader(bytes);
    if (!header || header->width <= 0 || header->height <= 0 || header->width > kMaxSide ||
        header->height > kMaxSide) {
        return std::nullopt;
    }
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) return std::nullopt;
    SDL_Surface* decoded = header->kind == ImageKind::Png ? IMG_LoadPNG_RW(stream) : IMG_LoadJPG_RW(stream);
    // The loaders leave the stream open, so it is closed here whether or not decoding worked.
    SDL_RWclose(stream);
    if (!decoded) return std::nullopt;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (!rgba) return std::nullopt;
    Texture2D texture;
    texture.width = rgba->w;
    texture.height = rgba->h;
    texture.rgba.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    // Copied row by row because a surface's pitch may be larger than width * 4, while the result
    // has no padding.
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(texture.rgba.data() + static_cast<size_t>(y) * rgba->w * 4,
                    static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return texture;
}

} // namespace dc::QiriSDK
