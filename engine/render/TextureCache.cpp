/*
 * Maps sprite addresses to textures, uploading pixels on first request and again when the sprite's
 * version changes. Entries hold the sprite weakly, so the cache does not keep it alive, and an
 * expired entry shows that its address may now belong to another sprite. Returned textures stay
 * owned by the cache and are valid until it frees them.
 */
#include "engine/render/TextureCache.h"

#include "engine/ui/Sprite.h"

#include <SDL2/SDL.h>

namespace dc::render {

TextureCache::~TextureCache() {
    for (auto& [key, entry] : textures_)
        SDL_DestroyTexture(entry.texture);
}

SDL_Texture* TextureCache::Get(const std::shared_ptr<Sprite>& sprite) {
    if (!sprite || sprite->width <= 0 || sprite->height <= 0) return nullptr;
    auto found = textures_.find(sprite.get());
    if (found != textures_.end()) {
        Entry& entry = found->second;
        if (!entry.sprite.expired()) {
            entry.used = std::chrono::steady_clock::now();
            // The upload goes into the existing texture, so a sprite renewed in place must keep
            // its width and height. The row length is 4 bytes per pixel.
            if (entry.version != sprite->version) {
                SDL_UpdateTexture(entry.texture, nullptr, sprite->pixels.data(), sprite->width * 4);
                entry.version = sprite->version;
            }
            return entry.texture;
        }
        // A new sprite at the address of a freed one.
        SDL_DestroyTexture(entry.texture);
        textures_.erase(found);
        ++generation_;
    }
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                             sprite->width, sprite->height);
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, sprite->pixels.data(), sprite->width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    textures_[sprite.get()] = Entry{sprite, texture, sprite->version, std::chrono::steady_clock::now()};
    return texture;
}

// Get refreshes the time of use, so a sprite must be requested again within unusedFor to keep its
// texture, even while the sprite itself lives.
void TextureCache::Collect(std::chrono::steady_clock::duration unusedFor) {
    const auto before = std::chrono::steady_clock::now() - unusedFor;
    std::erase_if(textures_, [&](auto& item) {
        if (!item.second.sprite.expired() && item.second.used >= before) return false;
        SDL_DestroyTexture(item.second.texture);
        ++generation_;
        return true;
    });
}

} // namespace dc::render
