#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace dc::render {

inline constexpr const char* kDefaultFontFolder = "/usr/share/fonts/truetype/dejavu";

// Texts drawn by SDL_ttf into white textures (tinted when drawn), kept while
// they are in use: a text that is shown frame after frame is rasterised once.
// Texts unused for a few seconds are dropped, so counters and timers that
// change do not pile up.
class TextCache {
public:
    enum class Align { Left, Center, Right };

    struct Rendered {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        int pixelSize = 0; // the size actually used after fitting
        std::uint64_t lastUsedFrame = 0;
    };

    TextCache(SDL_Renderer* renderer, std::filesystem::path fontFolder = kDefaultFontFolder);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    bool fontsLoaded() const { return regular_ != nullptr; }

    // The text at `pixelSize`, wrapped at `wrapWidth` pixels (0: one line) and,
    // when `fit` is set, made smaller until it fits `boxWidth` x `boxHeight`.
    // nullptr for an empty text or when no font could be loaded.
    const Rendered* Get(const std::string& text, int pixelSize, bool bold, Align align, int boxWidth,
                        int boxHeight, bool fit);

    // Drops texts unused for `keepFrames` frames; call once per frame.
    void EndFrame(std::uint64_t keepFrames = 240);

private:
    TTF_Font* Font(int pixelSize, bool bold);

    using Key = std::tuple<std::string, int, bool, int, int, int, bool>;
    SDL_Renderer* renderer_;
    std::filesystem::path fontFolder_;
    TTF_Font* regular_ = nullptr; // probes that the font files exist
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::map<Key, Rendered> cache_;
    std::uint64_t frame_ = 0;
};

} // namespace dc::render
