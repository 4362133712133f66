#include "engine/render/DrawCommand.h"
#include "engine/render/Letterbox.h"
#include "engine/render/TextCache.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Sprite.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <thread>

namespace dc::render {
namespace {

TEST(Letterbox, KeepsThePortraitCanvasWholeAndCentred) {
    struct Case {
        float windowW, windowH, scale, offsetX, offsetY;
    };
    const Case cases[] = {
        {720, 1280, 1, 0, 0},               // exact
        {360, 640, 0.5f, 0, 0},             // smaller, same shape
        {1920, 1080, 0.84375f, 656.25f, 0}, // landscape: bars left and right
        {720, 1600, 1, 0, 160},             // taller phone: bars above and below
    };
    for (const Case& c : cases) {
        Letterbox box = Letterbox::Fit(720, 1280, c.windowW, c.windowH);
        EXPECT_FLOAT_EQ(box.scale, c.scale);
        EXPECT_FLOAT_EQ(box.offsetX, c.offsetX);
        EXPECT_FLOAT_EQ(box.offsetY, c.offsetY);
        EXPECT_FLOAT_EQ(box.ToCanvasX(box.ToWindowX(123)), 123);
        EXPECT_FLOAT_EQ(box.ToCanvasY(box.ToWindowY(456)), 456);
    }
    EXPECT_FLOAT_EQ(Letterbox::Fit(720, 1280, 0, 0).scale, 1); // a minimised window
}

// Draws into a memory surface with SDL's software renderer: no window needed.
class SurfaceTarget : public ::testing::Test {
protected:
    void SetUp() override {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    void TearDown() override {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    Uint8 Red(int x, int y) {
        SDL_RenderFlush(renderer);
        return static_cast<Uint8*>(surface->pixels)[y * surface->pitch + x * 4];
    }
    DrawCommand Square(float x0, float y0, float x1, float y1) {
        DrawCommand c;
        c.corners = {Corner{x0, y0}, Corner{x1, y0}, Corner{x1, y1}, Corner{x0, y1}};
        return c;
    }
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
};

TEST_F(SurfaceTarget, AQuarterRadialFillCoversTheTopRightQuarterOnly) {
    DrawCommand c = Square(0, 0, 100, 100);
    c.radialFill = 0.25f;
    Draw(renderer, c);
    EXPECT_EQ(Red(75, 25), 255); // top right
    EXPECT_EQ(Red(25, 25), 0);   // top left
    EXPECT_EQ(Red(75, 75), 0);   // bottom right
    EXPECT_EQ(Red(25, 75), 0);
}

TEST_F(SurfaceTarget, ThreeQuartersLeaveOnlyTheTopLeftEmpty) {
    DrawCommand c = Square(0, 0, 100, 100);
    c.radialFill = 0.75f;
    Draw(renderer, c);
    EXPECT_EQ(Red(75, 25), 255);
    EXPECT_EQ(Red(75, 75), 255);
    EXPECT_EQ(Red(25, 75), 255);
    EXPECT_EQ(Red(25, 25), 0);
}

TEST_F(SurfaceTarget, RotatedQuadsAndColoursAreDrawn) {
    // A diamond: the quad turned by 45 degrees about the centre.
    DrawCommand c;
    c.corners = {Corner{50, 10}, Corner{90, 50}, Corner{50, 90}, Corner{10, 50}};
    c.r = 200;
    Draw(renderer, c);
    EXPECT_EQ(Red(50, 50), 200);
    EXPECT_EQ(Red(12, 12), 0); // the corner of the unrotated square stays empty
    DrawCommand hidden = Square(0, 0, 100, 100);
    hidden.a = 0;
    Draw(renderer, hidden);
    EXPECT_EQ(Red(12, 12), 0);
}

TEST_F(SurfaceTarget, ASpriteRenewedInPlaceIsUploadedAgainIntoTheSameTexture) {
    TextureCache textures(renderer);
    auto sprite = Sprite::Filled("picture", 2, 2, Color{1, 0, 0, 1});
    DrawCommand c = Square(0, 0, 100, 100);
    c.texture = textures.Get(sprite);
    Draw(renderer, c);
    EXPECT_EQ(Red(50, 50), 255);
    std::uint64_t generation = textures.generation();

    // A video's next picture: same sprite, same size, new pixels.
    for (std::size_t i = 0; i < sprite->pixels.size(); i += 4)
        sprite->pixels[i] = 0;
    ++sprite->version;
    EXPECT_EQ(textures.Get(sprite), c.texture);
    // Only what shows the sprite is drawn again (its commands carry the version), not the screen.
    EXPECT_EQ(textures.generation(), generation);
    Draw(renderer, c);
    EXPECT_EQ(Red(50, 50), 0);
}

// A texture whose sprite is gone, or that was not drawn for the given time, is freed; one still
// drawn stays. Drawing a freed one again makes it anew.
TEST_F(SurfaceTarget, TexturesOfSpritesGoneOrNotDrawnForAWhileAreFreed) {
    TextureCache textures(renderer);
    auto shown = Sprite::Filled("shown", 2, 2, Color{1, 0, 0, 1});
    auto hidden = Sprite::Filled("hidden", 2, 2, Color{0, 1, 0, 1});
    auto gone = Sprite::Filled("gone", 2, 2, Color{0, 0, 1, 1});
    for (const auto& sprite : {shown, hidden, gone})
        ASSERT_NE(textures.Get(sprite), nullptr);
    gone.reset();
    const std::uint64_t before = textures.generation();
    textures.Collect(std::chrono::hours(1));
    EXPECT_EQ(textures.generation(), before + 1); // the one whose sprite went

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(textures.Get(shown), nullptr);
    textures.Collect(std::chrono::milliseconds(10));
    EXPECT_EQ(textures.generation(), before + 2); // the one not drawn since
    const std::uint64_t collected = textures.generation();
    ASSERT_NE(textures.Get(hidden), nullptr);
    textures.Collect(std::chrono::hours(1));
    EXPECT_EQ(textures.generation(), collected);
}

TEST_F(SurfaceTarget, NineSliceKeepsTheBorderAtItsPixelSize) {
    // A 4 x 4 texture: a red frame one texel wide around a black middle.
    SDL_Surface* pattern = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            bool frame = x == 0 || y == 0 || x == 3 || y == 3;
            static_cast<Uint32*>(pattern->pixels)[y * 4 + x] =
                SDL_MapRGBA(pattern->format, frame ? 255 : 0, 0, 0, 255);
        }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, pattern);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    DrawCommand c = Square(0, 0, 100, 100);
    c.texture = texture;
    c.sliceU = c.sliceV = 0.25f;
    c.slicePixelsX = c.slicePixelsY = 10;
    Draw(renderer, c);
    EXPECT_EQ(Red(5, 50), 255); // inside the 10-pixel border
    EXPECT_EQ(Red(20, 50), 0);  // stretched middle, not a 25-pixel border
    EXPECT_EQ(Red(50, 95), 255);
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(pattern);
}

TEST_F(SurfaceTarget, BestFitShrinksAWordInsteadOfBreakingIt) {
    TextCache texts(renderer);
    ASSERT_TRUE(texts.fontsLoaded());
    const TextCache::Rendered* word = texts.Get("SHARE", 40, true, TextCache::Align::Center, 60, 80, true);
    ASSERT_NE(word, nullptr);
    EXPECT_LE(word->width, 60);
    EXPECT_LT(word->pixelSize, 40);
    EXPECT_LT(word->height, 2 * word->pixelSize); // one line
    // Words of a sentence may go on two lines when the box is tall enough.
    const TextCache::Rendered* sentence =
        texts.Get("You have finished the match", 40, false, TextCache::Align::Center, 300, 200, true);
    ASSERT_NE(sentence, nullptr);
    EXPECT_LE(sentence->width, 300);
    EXPECT_GT(sentence->height, sentence->pixelSize * 3 / 2);
    // The same text again is the same texture.
    EXPECT_EQ(texts.Get("SHARE", 40, true, TextCache::Align::Center, 60, 80, true)->texture, word->texture);
}

} // namespace
} // namespace dc::render
