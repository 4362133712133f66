#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Texture;

namespace dc {
struct Sprite;
}

namespace dc::render {

// One texture per sprite, made on first draw and freed once the sprite is gone or has not been
// drawn for a while (the splash's board, say, which the menu does not show: 4 MB).
class TextureCache {
public:
    explicit TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    SDL_Texture* Get(const std::shared_ptr<Sprite>& sprite);
    // Frees the textures of sprites that no longer exist or were not drawn for `unusedFor`.
    void Collect(std::chrono::steady_clock::duration unusedFor);
    // Grows whenever a texture is freed: a drawn frame that names the same
    // textures is then not necessarily the same picture. (A sprite renewed in
    // place keeps its texture; draw commands carry its version instead.)
    std::uint64_t generation() const { return generation_; }

private:
    struct Entry {
        std::weak_ptr<Sprite> sprite;
        SDL_Texture* texture = nullptr;
        std::uint64_t version = 0;
        std::chrono::steady_clock::time_point used;
    };
    SDL_Renderer* renderer_;
    std::unordered_map<const Sprite*, Entry> textures_;
    std::uint64_t generation_ = 0;
};

} // namespace dc::render
