/*
 * Rasterises texts through SDL_ttf and keeps the textures in a map keyed by everything that shapes
 * the result. A lookup stamps the entry with the current frame; EndFrame advances that frame and
 * sweeps out entries with old stamps. Fonts are opened once per size and weight and stay open
 * until the cache is destroyed.
 */
#include "engine/render/TextCache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <algorithm>

namespace dc::render {

TextCache::TextCache(SDL_Renderer* renderer, std::filesystem::path fontFolder)
    : renderer_(renderer), fontFolder_(std::move(fontFolder)) {
    // On failure regular_ stays null, which makes Get return nullptr for every text.
    if (!TTF_WasInit() && TTF_Init() != 0) return;
    regular_ = Font(24, false);
}

TextCache::~TextCache() {
    for (auto& [key, entry] : cache_)
        SDL_DestroyTexture(entry.texture);
    for (auto& [key, font] : fonts_)
        TTF_CloseFont(font);
    if (TTF_WasInit()) TTF_Quit();
}

// A font that fails to open is stored as null too, so the file is not tried again on each call.
TTF_Font* TextCache::Font(int pixelSize, bool bold) {
    auto found = fonts_.find({pixelSize, bold});
    if (found != fonts_.end()) return found->second;
    std::filesystem::path file = fontFolder_ / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    TTF_Font* font = TTF_OpenFont(file.string().c_str(), pixelSize);
    if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    fonts_[{pixelSize, bold}] = font;
    return font;
}

const TextCache::Rendered* TextCache::Get(const std::string& text, int pixelSize, bool bold, Align align,
                                          int boxWidth, int boxHeight, bool fit) {
    if (text.empty() || !regular_) return nullptr;
    pixelSize = std::clamp(pixelSize, 4, 400);
    // Holds the requested size, not the fitted one, so a repeated request finds its entry without
    // running the fitting loop again.
    Key key{text, pixelSize, bold, int(align), boxWidth, boxHeight, fit};
    auto found = cache_.find(key);
    if (found != cache_.end()) {
        found->second.lastUsedFrame = frame_;
        return &found->second;
    }

    // Shrink until the wrapped text fits the box (a name never spills out of its panel).
    int size = pixelSize;
    TTF_Font* font = Font(size, bold);
    bool multiline = text.find('\n') != std::string::npos;
    // Each round takes a tenth off, rounded down: 40, 36, 32, 28, 25 and so on. Size 6 ends the
    // loop and is used even if the text still does not fit.
    while (fit && font && size > 6) {
        int w = 0, h = 0;
        TTF_SizeUTF8(font, text.c_str(), &w, &h);
        int lines = multiline ? int(std::count(text.begin(), text.end(), '\n')) + 1 : 1;
        bool wraps = boxWidth > 0 && w > boxWidth;
        // The max lets a single line pass whatever the box height; only texts with line breaks are
        // held to it here.
        if (!wraps && h * lines <= std::max(boxHeight, h)) break;
        // A single word is never broken; a sentence may wrap if the lines fit the height.
        bool oneWord = text.find(' ') == std::string::npos;
        if (wraps && !oneWord && boxHeight >= 2 * h) {
            // Wrapped: estimate the line count from the width.
            int wrappedLines = (w + boxWidth - 1) / boxWidth + lines - 1;
            if (wrappedLines * TTF_FontLineSkip(font) <= boxHeight) break;
        }
        size = std::max(6, size * 9 / 10);
        font = Font(size, bold);
    }
    if (!font) return nullptr;

    // The alignment is state of the font, which texts of other alignments share, so it is set
    // before each rendering.
    TTF_SetFontWrappedAlign(font, align == Align::Left     ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == Align::Center ? TTF_WRAPPED_ALIGN_CENTER
                                                           : TTF_WRAPPED_ALIGN_RIGHT);
    SDL_Color white{255, 255, 255, 255};
    // A wrap width of 0 breaks only at newlines.
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, std::max(0, boxWidth));
    if (!surface) return nullptr;
    Rendered entry;
    entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    entry.width = surface->w;
    entry.height = surface->h;
    entry.pixelSize = size;
    entry.lastUsedFrame = frame_;
    SDL_FreeSurface(surface);
    if (!entry.texture) return nullptr;
    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    // Map entries do not move when others are added, so the pointer holds until EndFrame drops the
    // entry.
    return &cache_.emplace(std::move(key), entry).first->second;
}

void TextCache::EndFrame(std::uint64_t keepFrames) {
    ++frame_;
    // Sweeps only every 60th frame, so a text may outlive keepFrames: with 240, one last used in
    // frame 1 survives the sweep at 240 (age 239) and goes at 300 (age 299).
    if (frame_ % 60 != 0) return;
    std::erase_if(cache_, [&](auto& item) {
        bool stale = frame_ - item.second.lastUsedFrame > keepFrames;
        if (stale) SDL_DestroyTexture(item.second.texture);
        return stale;
    });
}

} // namespace dc::render
