/*
 * Paints the icons and plain shapes of the interface, each function starting a new pixmap and
 * returning it finished. Icons are stacked from back to front, usually a dark shape first and a
 * slightly smaller or lighter one on top, which leaves a rim. Coordinates are fractions of the
 * picture size with y growing downwards, so one drawing serves any size. Panel, disc and ring are
 * plain white. StrokeDigit is the shared helper that puts the number on a medal.
 */
#include "app/assets/Art.h"

#include <numbers>

// Icons (coin, gem, crown, medals, lock) and the plain shapes of the screen.
namespace dc::assets {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr Rgba kGold = FromBytes(255, 196, 40);
constexpr Rgba kGoldDark = FromBytes(196, 120, 10);

} // namespace

// Draws a digit from 1 to 4 as strokes of width t in a box of height h centred on c; any other
// value becomes a dot of radius t.
void StrokeDigit(Pixmap& pm, int digit, Point c, float h, float t, Rgba colour) {
    float w = h * 0.55f;
    // Maps box fractions to pixels, so (0, 0) is the centre and (0.5, 0.5) the bottom right corner
    // of the digit's box.
    auto at = [&](float fx, float fy) { return Point{c.x + fx * w, c.y + fy * h}; }; // fx, fy in -0.5..0.5
    switch (digit) {
    case 1:
        StrokePath(pm, std::array<Point, 3>{at(-0.25f, -0.3f), at(0.05f, -0.5f), at(0.05f, 0.5f)}, t, colour);
        StrokeSegment(pm, at(-0.3f, 0.5f), at(0.4f, 0.5f), t, colour);
        break;
    case 2: {
        // The arc starts at the left, passes over the top and ends at the lower right. The two
        // added points continue the same line down to the left and along the base, so the joints
        // stay closed.
        auto top = ArcPoints(at(0, -0.22f), w * 0.42f, h * 0.27f, kPi * 1.05f, kPi * 2.25f, 12);
        top.push_back(at(-0.45f, 0.5f));
        top.push_back(at(0.45f, 0.5f));
        StrokePath(pm, top, t, colour);
        break;
    }
    case 3: {
        // The upper arc ends at its lowest point, y = -0.25 + 0.25 = 0, and the lower one starts
        // at its highest, 0.24 - 0.26 = -0.02, so the two bowls meet in the middle.
        auto upper = ArcPoints(at(0, -0.25f), w * 0.4f, h * 0.25f, kPi * 1.1f, kPi * 2.5f, 12);
        auto lower = ArcPoints(at(0, 0.24f), w * 0.45f, h * 0.26f, -kPi * 0.5f, kPi * 0.9f, 12);
        StrokePath(pm, upper, t, colour);
        StrokePath(pm, lower, t, colour);
        break;
    }
    case 4:
        // One line goes up the stem and then down the slope to the left; the crossbar starts where
        // the slope ends.
        StrokePath(pm, std::array<Point, 3>{at(0.2f, 0.5f), at(0.2f, -0.5f), at(-0.45f, 0.2f)}, t, colour);
        StrokeSegment(pm, at(-0.45f, 0.2f), at(0.5f, 0.2f), t, colour);
        break;
    default:
        FillCircle(pm, c, t, colour);
        break;
    }
}

Pixmap PaintCoin(int size) {
    Pixmap pm(size, size);
    float h = float(size) / 2;
    Point c{h, h};
    FillCircle(pm, c, h * 0.96f, kGoldDark);
    // The gradient's centre is up and to the left of the coin's, so the light seems to come from
    // there, matching the small glint painted last.
    FillCircle(pm, c, h * 0.88f,
               RadialGradient{{h * 0.7f, h * 0.6f}, h * 1.2f, FromBytes(255, 236, 140), kGold});
    FillRing(pm, c, h * 0.7f, h * 0.06f, kGoldDark);
    auto star = StarPolygon(c, h * 0.45f, h * 0.2f, 5, 0);
    FillPolygon(pm, star, FromBytes(230, 150, 20));
    FillCircle(pm, {h * 0.62f, h * 0.55f}, h * 0.12f, Rgba{1, 1, 1, 0.7f});
    return pm;
}

Pixmap PaintGem(int size) {
    Pixmap pm(size, size);
    float s = float(size);
    Point top_l{s * 0.28f, s * 0.22f}, top_r{s * 0.72f, s * 0.22f}, left{s * 0.06f, s * 0.4f},
        right{s * 0.94f, s * 0.4f}, tip{s * 0.5f, s * 0.92f};
    // The corners must follow the edge in order, or the polygon would cross itself. This base
    // colour stays visible as the lower right facet, which has no polygon of its own; the other
    // five facets are painted over it.
    std::array<Point, 5> outline = {top_l, top_r, right, tip, left};
    FillPolygon(pm, outline, FromBytes(20, 120, 170));
    std::array<Point, 4> crownFacet = {top_l, top_r, Point{s * 0.62f, s * 0.4f}, Point{s * 0.38f, s * 0.4f}};
    FillPolygon(pm, crownFacet, FromBytes(150, 240, 255));
    std::array<Point, 3> leftFacet = {left, Point{s * 0.38f, s * 0.4f}, tip};
    FillPolygon(pm, leftFacet, FromBytes(60, 190, 235));
    std::array<Point, 3> middleFacet = {Point{s * 0.38f, s * 0.4f}, Point{s * 0.62f, s * 0.4f}, tip};
    FillPolygon(pm, middleFacet, FromBytes(100, 220, 250));
    std::array<Point, 3> sideL = {top_l, left, Point{s * 0.38f, s * 0.4f}};
    FillPolygon(pm, sideL, FromBytes(110, 225, 255));
    std::array<Point, 3> sideR = {top_r, right, Point{s * 0.62f, s * 0.4f}};
    FillPolygon(pm, sideR, FromBytes(40, 160, 215));
    auto sparkle = StarPolygon({s * 0.36f, s * 0.3f}, s * 0.08f, s * 0.02f, 4, 0);
    FillPolygon(pm, sparkle, Rgba{1, 1, 1, 0.9f});
    return pm;
}

Pixmap PaintCrown(int size) {
    Pixmap pm(size, size);
    float s = float(size);
    std::array<Point, 7> shape = {Point{s * 0.1f, s * 0.3f},  Point{s * 0.3f, s * 0.52f},
                                  Point{s * 0.5f, s * 0.2f},  Point{s * 0.7f, s * 0.52f},
                                  Point{s * 0.9f, s * 0.3f},  Point{s * 0.82f, s * 0.76f},
                                  Point{s * 0.18f, s * 0.76f}};
    OutlinePolygon(pm, shape, s * 0.025f, kGoldDark);
    FillPolygon(pm, shape, VerticalGradient{s * 0.2f, s * 0.76f, FromBytes(255, 236, 120), kGold});
    // The band spans 0.74s to 0.86s and so hides the crown's lower edge at 0.76s.
    FillBox(pm, {s * 0.5f, s * 0.8f}, s * 0.34f, s * 0.06f, s * 0.03f, kGoldDark);
    // Puts a ball on each point, 0.02s above its tip. Comparing floats with == works here because
    // x is a copy of the very same constant, 0.5, which is exact in binary.
    for (float x : {0.1f, 0.5f, 0.9f})
        FillCircle(pm, {s * x, s * (x == 0.5f ? 0.18f : 0.28f)}, s * 0.055f, kGold);
    FillCircle(pm, {s * 0.5f, s * 0.6f}, s * 0.07f, FromBytes(230, 40, 60));
    FillCircle(pm, {s * 0.3f, s * 0.64f}, s * 0.045f, FromBytes(40, 160, 240));
    FillCircle(pm, {s * 0.7f, s * 0.64f}, s * 0.045f, FromBytes(40, 200, 90));
    return pm;
}

Pixmap PaintPlace(int size, int place) {
    Pixmap pm(size, size);
    float s = float(size);
    static constexpr std::array<Rgba, 4> kMetals = {FromBytes(255, 196, 40), FromBytes(200, 205, 215),
                                                    FromBytes(215, 130, 70), FromBytes(130, 150, 175)};
    // Only the colour lookup is clamped. A place of 7 would get the fourth metal, while
    // StrokeDigit receives 7 unchanged and draws its dot.
    Rgba metal = kMetals[std::size_t(std::clamp(place, 1, 4) - 1)];
    // Ribbon tails behind the medal.
    std::array<Point, 4> tailL = {Point{s * 0.3f, s * 0.05f}, Point{s * 0.48f, s * 0.05f},
                                  Point{s * 0.55f, s * 0.45f}, Point{s * 0.37f, s * 0.45f}};
    std::array<Point, 4> tailR = {Point{s * 0.52f, s * 0.05f}, Point{s * 0.7f, s * 0.05f},
                                  Point{s * 0.63f, s * 0.45f}, Point{s * 0.45f, s * 0.45f}};
    FillPolygon(pm, tailL, FromBytes(220, 50, 60));
    FillPolygon(pm, tailR, FromBytes(40, 110, 220));
    Point c{s * 0.5f, s * 0.62f};
    // The medal reaches up to 0.62s - 0.34s = 0.28s and covers the lower ends of the ribbons at
    // 0.45s, so it has to be painted after them.
    FillCircle(pm, c, s * 0.34f, Darker(metal, 0.3f));
    FillCircle(pm, c, s * 0.3f,
               RadialGradient{{c.x - s * 0.1f, c.y - s * 0.1f}, s * 0.4f, Lighter(metal, 0.5f), metal});
    StrokeDigit(pm, place, c, s * 0.3f, s * 0.06f, Darker(metal, 0.55f));
    return pm;
}

Pixmap PaintLock(int size) {
    Pixmap pm(size, size);
    float s = float(size);
    auto shackle = ArcPoints({s * 0.5f, s * 0.42f}, s * 0.2f, s * 0.22f, kPi, 2 * kPi, 16);
    // The arc runs from left to right over the top, so the left leg goes in at the front and the
    // right leg at the back. Both legs end at 0.55s, below the body's top edge at 0.45s, and the
    // body painted later hides their ends.
    shackle.insert(shackle.begin(), Point{s * 0.3f, s * 0.55f});
    shackle.push_back({s * 0.7f, s * 0.55f});
    // The same path is stroked twice, wide and dark, then narrower and light, leaving a rim of
    // 0.025s on each side.
    StrokePath(pm, shackle, s * 0.13f, FromBytes(70, 70, 80));
    StrokePath(pm, shackle, s * 0.08f, FromBytes(190, 195, 205));
    FillBox(pm, {s * 0.5f, s * 0.7f}, s * 0.33f, s * 0.25f, s * 0.07f, FromBytes(150, 100, 20));
    FillBox(pm, {s * 0.5f, s * 0.7f}, s * 0.3f, s * 0.22f, s * 0.05f,
            VerticalGradient{s * 0.48f, s * 0.92f, FromBytes(255, 214, 90), FromBytes(225, 150, 20)});
    FillCircle(pm, {s * 0.5f, s * 0.66f}, s * 0.06f, FromBytes(80, 50, 10));
    FillBox(pm, {s * 0.5f, s * 0.76f}, s * 0.025f, s * 0.07f, s * 0.02f, FromBytes(80, 50, 10));
    return pm;
}

// The corner radius is in pixels, not a fraction of the size, so callers can match it to the
// sprite's nine-slice borders.
Pixmap PaintRoundedPanel(int width, int height, float corner) {
    Pixmap pm(width, height);
    float hw = float(width) / 2, hh = float(height) / 2;
    FillBox(pm, {hw, hh}, hw, hh, corner, Rgba{1, 1, 1, 1});
    return pm;
}

Pixmap PaintDisc(int size) {
    Pixmap pm(size, size);
    float h = float(size) / 2;
    FillCircle(pm, {h, h}, h, Rgba{1, 1, 1, 1});
    return pm;
}

Pixmap PaintRing(int size, float thickness) {
    Pixmap pm(size, size);
    float h = float(size) / 2;
    // The radius is pulled in by half the thickness to keep the ring inside the picture. With size
    // 256 and thickness 22 it is 117, so the ring spans 106 to 128.
    FillRing(pm, {h, h}, h - thickness / 2, thickness, Rgba{1, 1, 1, 1});
    return pm;
}

Pixmap PaintSpeechBubble(int width, int height) {
    Pixmap pm(width, height);
    float w = float(width), h = float(height);
    float body = h * 0.8f;
    std::array<Point, 3> tail = {Point{w * 0.2f, body * 0.9f}, Point{w * 0.38f, body * 0.9f},
                                 Point{w * 0.16f, h}};
    // Body and tail form one shape through the smaller of their distances, so no outline appears
    // where they join. The tail starts inside the body, at 0.9 of its height.
    auto shape = [&](Point p) {
        return std::min(BoxDistance(p, {w / 2, body / 2}, w / 2 - 2, body / 2 - 2, body * 0.3f),
                        PolygonDistance(p, tail));
    };
    // Subtracting 2 grows the shape by two pixels for the grey border, and the white shape then
    // covers all but that edge. The body is inset by 2 to leave room for it.
    Paint(
        pm, Bounds{0, 0, w, h}, [&](Point p) { return shape(p) - 2; }, FromBytes(150, 150, 160));
    Paint(pm, Bounds{0, 0, w, h}, shape, Rgba{1, 1, 1, 1});
    return pm;
}

Pixmap PaintBackground(int width, int height) {
    Pixmap pm(width, height);
    float w = float(width), h = float(height);
    // A constant negative distance counts as inside everywhere, so every pixel is filled and only
    // the colour function matters.
    Paint(
        pm, Bounds{0, 0, w, h}, [](Point) { return -1.0f; },
        [=](Point p) {
            Rgba top = FromBytes(58, 36, 110), bottom = FromBytes(18, 22, 64);
            Rgba base = Mix(top, bottom, p.y / h);
            // A soft light behind the board.
            float d = std::hypot((p.x - w / 2) / w, (p.y - h / 2) / h);
            // The light is strongest in the centre, at 0.18, and fades out at d = 1 / 2.2, about
            // 0.45. The middle of each side has d = 0.5 and gets none. Dividing by width and
            // height separately makes the glow an ellipse shaped like the picture.
            return Lighter(base, 0.18f * std::clamp(1 - d * 2.2f, 0.0f, 1.0f));
        });
    return pm;
}

Pixmap PaintArrow(int size) {
    Pixmap pm(size, size);
    float s = float(size);
    // The corners run once round the edge, from the shaft's top through the right barb to the tip
    // at 0.95s and back up the left.
    std::array<Point, 7> arrow = {Point{s * 0.35f, s * 0.05f}, Point{s * 0.65f, s * 0.05f},
                                  Point{s * 0.65f, s * 0.5f},  Point{s * 0.88f, s * 0.5f},
                                  Point{s * 0.5f, s * 0.95f},  Point{s * 0.12f, s * 0.5f},
                                  Point{s * 0.35f, s * 0.5f}};
    OutlinePolygon(pm, arrow, s * 0.04f, FromBytes(120, 70, 0));
    FillPolygon(pm, arrow, VerticalGradient{0, s, FromBytes(255, 240, 120), FromBytes(255, 170, 0)});
    return pm;
}

} // namespace dc::assets
