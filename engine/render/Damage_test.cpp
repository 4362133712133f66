/*
 * Feeds Damage with small lists of rectangles and looks at the areas it returns: Covers asks
 * whether a place will be redrawn, TotalArea whether too much will be. The last tests cover
 * another matter, the choice between software and OpenGL rendering from a renderer's name, a
 * request or a driver setting.
 */
#include "engine/render/Damage.h"
#include "engine/render/RendererChoice.h"

#include <gtest/gtest.h>

namespace dc::render {
namespace {

// The corners go clockwise from the top-left, the order DrawCommand lays down.
DrawCommand Box(float x, float y, float w, float h) {
    DrawCommand c;
    c.corners = {Corner{x, y}, Corner{x + w, y}, Corner{x + w, y + h}, Corner{x, y + h}};
    return c;
}

// One area has to hold the whole of r; two areas that cover it between them do not count.
bool Covers(const std::vector<PixelRect>& areas, const PixelRect& r) {
    for (const PixelRect& a : areas)
        if (Intersect(a, r) == r) return true;
    return false;
}

int TotalArea(const std::vector<PixelRect>& areas) {
    int total = 0;
    for (const PixelRect& a : areas)
        total += a.area();
    return total;
}

TEST(Damage, AnUnchangedListDamagesNothing) {
    std::vector<DrawCommand> list = {Box(0, 0, 720, 1280), Box(10, 10, 50, 50)};
    EXPECT_TRUE(Damage(list, list).empty());
}

TEST(Damage, ARenewedTextureDamagesOnlyWhereItIsDrawn) {
    std::vector<DrawCommand> before = {Box(0, 0, 720, 1280), Box(72, 1090, 576, 180)};
    std::vector<DrawCommand> after = before;
    ++after[1].textureVersion; // a video's next picture
    std::vector<PixelRect> areas = Damage(before, after);
    EXPECT_TRUE(Covers(areas, {72, 1090, 648, 1270}));
    // With the margin of 2 on each side the slot is 580 by 184, 106720 pixels, under the limit of
    // 120000.
    EXPECT_LT(TotalArea(areas), 600 * 200); // the slot and its edge, not the screen
}

TEST(Damage, AMovedPictureDamagesWhereItWasAndWhereItIs) {
    std::vector<DrawCommand> before = {Box(0, 0, 720, 1280), Box(100, 100, 40, 40), Box(600, 1200, 40, 40)};
    std::vector<DrawCommand> after = before;
    after[1] = Box(110, 104, 40, 40);
    std::vector<PixelRect> areas = Damage(before, after);
    EXPECT_TRUE(Covers(areas, {100, 100, 140, 140}));
    EXPECT_TRUE(Covers(areas, {110, 104, 150, 144}));
    // The widened boxes overlap and merge into x 98 to 152 and y 98 to 146, 2592 pixels against a
    // limit of 3600.
    EXPECT_LT(TotalArea(areas), 60 * 60); // not the whole screen
}

TEST(Damage, FarApartChangesStayApartAndManyAreGathered) {
    std::vector<DrawCommand> before = {Box(0, 0, 720, 1280), Box(10, 10, 20, 20), Box(680, 1240, 20, 20)};
    std::vector<DrawCommand> after = before;
    after[1].r = 0;
    after[2].g = 0;
    std::vector<PixelRect> areas = Damage(before, after);
    EXPECT_EQ(areas.size(), 2u);
    // Each 20-pixel box grows to 24 by 24, together 1152 pixels against 1800.
    EXPECT_LT(TotalArea(areas), 2 * 30 * 30);

    before = {Box(0, 0, 720, 1280)};
    // The boxes do not touch even when widened, so the seventh, thirteenth and nineteenth each
    // push the list past six and collapse it into one area; the twentieth leaves two.
    for (int i = 0; i < 20; ++i)
        before.push_back(Box(float(i * 35), float(i * 60), 10, 10));
    after = before;
    for (std::size_t i = 1; i < after.size(); ++i)
        after[i].a = 100;
    areas = Damage(before, after);
    EXPECT_LE(areas.size(), 6u); // scattered changes are gathered into a few areas
    for (std::size_t i = 1; i < after.size(); ++i)
        EXPECT_TRUE(Covers(areas, Bounds(after[i]))) << i;
}

TEST(Damage, AnAddedOrRemovedPictureDamagesItsOwnPlace) {
    std::vector<DrawCommand> before = {Box(0, 0, 720, 1280), Box(500, 500, 20, 20)};
    std::vector<DrawCommand> after = {Box(0, 0, 720, 1280), Box(50, 60, 30, 30), Box(500, 500, 20, 20)};
    std::vector<PixelRect> added = Damage(before, after);
    EXPECT_TRUE(Covers(added, {50, 60, 80, 90}));
    // The background and the last box match from either end, so just the new box counts: 34 by 34,
    // 1156 pixels.
    EXPECT_LT(TotalArea(added), 40 * 40);
    std::vector<PixelRect> removed = Damage(after, before);
    EXPECT_TRUE(Covers(removed, {50, 60, 80, 90}));
    EXPECT_LT(TotalArea(removed), 40 * 40);
}

TEST(Damage, AClippedPictureDamagesOnlyItsClip) {
    DrawCommand c = Box(0, 0, 400, 400);
    c.clipX = 100;
    c.clipY = 100;
    c.clipW = 50;
    c.clipH = 50;
    // The clip is applied after the widening, so the margin does not reach past it.
    EXPECT_EQ(Bounds(c), (PixelRect{100, 100, 150, 150}));
}

TEST(RendererChoice, SoftwareRasterisersAreKnownByName) {
    // The last name contains LLVM as llvmpipe's does, yet is hardware, so that word alone cannot
    // decide.
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"GDI Generic", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
    };
    for (const auto& [name, software] : cases)
        EXPECT_EQ(IsSoftwareRasteriser(name), software) << name;
}

TEST(RendererChoice, AskingOrTheDriverSettingDecidesWithoutProbing) {
    EXPECT_TRUE(ChooseRenderer(true, nullptr).software);
    EXPECT_TRUE(ChooseRenderer(false, "software").software);
    RendererChoice gl = ChooseRenderer(false, "opengl");
    EXPECT_FALSE(gl.software);
    EXPECT_NE(gl.reason.find("SDL_RENDER_DRIVER=opengl"), std::string::npos);
}

} // namespace
} // namespace dc::render
