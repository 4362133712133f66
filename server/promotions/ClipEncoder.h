#pragma once

// Writes pictures made in code as the files the maker's server hands out for promotions: a
// video clip (H.264 in MP4, VP8 in WebM) or a PNG picture, on FFmpeg's encoders.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dc::promotions {

// RGB pixels, 3 bytes each, rows from the top.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    Canvas(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3) {}
    void Fill(int x, int y, int w, int h, std::uint32_t colour); // 0xRRGGBB, clipped to the canvas
    void Disc(int centreX, int centreY, int radius, std::uint32_t colour);
};

enum class ClipKind { Mp4, WebM };

struct ClipSpec {
    ClipKind kind = ClipKind::Mp4;
    int width = 384;
    int height = 120;
    int fps = 30;
    int frames = 120;
    std::function<void(int frame, Canvas& canvas)> paint;
};

// Encodes the clip into `file`; an error text, empty on success.
std::string EncodeClip(const ClipSpec& spec, const std::filesystem::path& file);
// Encodes `canvas` as a PNG file; an error text, empty on success.
std::string EncodePng(const Canvas& canvas, const std::filesystem::path& file);

} // namespace dc::promotions
