/*
 * Checks DecodeTexture with pictures encoded in memory, so no image files are needed. Encoded
 * makes valid PNG and JPEG bytes, and PutBig overwrites size fields in their headers. The refused
 * inputs are mostly small changes to those valid pictures.
 */
#include "sdk/Texture2D.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <string>

namespace dc::QiriSDK {
namespace {

// A picture of `width` x `height` as PNG (or JPEG) bytes.
std::string Encoded(int width, int height, bool jpeg = false) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 0, 0, 255, 255));
    std::string bytes(1 << 20, '\0');
    SDL_RWops* out = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
    int result = jpeg ? IMG_SaveJPG_RW(surface, out, 0, 90) : IMG_SavePNG_RW(surface, out, 0);
    // Cuts the 1 MiB buffer down to what was written; a failed save gives an empty string, which
    // the test asserts against.
    bytes.resize(result == 0 ? static_cast<std::size_t>(SDL_RWtell(out)) : 0);
    SDL_RWclose(out);
    SDL_FreeSurface(surface);
    return bytes;
}

// Fills from the last byte back, so the value ends up most significant byte first: 5000 in two
// bytes becomes 0x13 0x88.
void PutBig(std::string& bytes, std::size_t at, unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        bytes[at + i] = static_cast<char>(value & 0xFF);
}

TEST(DecodeTexture, OnlyPngAndJpegWithinTheLimitsAreDecoded) {
    std::string png = Encoded(5, 3);
    std::string jpeg = Encoded(6, 4, true);
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(jpeg.empty());
    auto decoded = DecodeTexture(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 5);
    EXPECT_EQ(decoded->rgba.size(), 5u * 3 * 4);
    auto photo = DecodeTexture(jpeg);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->height, 4);

    // A header that announces more pixels than allowed is refused before decoding.
    std::string hugePng = png;
    PutBig(hugePng, 16, 100000, 4);
    std::string hugeJpeg = jpeg;
    std::size_t frame = hugeJpeg.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // The width lies 7 bytes after the start of the frame marker; 5000 is above the 4096 limit.
    PutBig(hugeJpeg, frame + 7, 5000, 2);
    std::string bmp = "BM" + std::string(60, '\0');
    std::string gif = "GIF89a" + png.substr(6);
    // The picture in front is still valid, so the byte count alone must cause the refusal.
    std::string large = png + std::string(8 * 1024 * 1024, '\0');
    for (const std::string* refused : {&hugePng, &hugeJpeg, &bmp, &gif, &large}) {
        EXPECT_FALSE(DecodeTexture(*refused)) << refused->substr(0, 4);
    }
    // Half the file still holds the whole size header, so this gets past the header checks and the
    // decoder has to fail.
    EXPECT_FALSE(DecodeTexture(png.substr(0, png.size() / 2))); // cut short
    EXPECT_FALSE(DecodeTexture(""));
}

} // namespace
} // namespace dc::QiriSDK
