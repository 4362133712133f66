/*
 * Paints avatar and emoji pictures procedurally, as layers of simple shapes laid back to front on
 * a square pixmap, so the order of the calls decides what hides what. PaintAvatar and PaintEmoji
 * wrap their indices into range and then hand over to Avatar and EmojiPainter. An avatar derives
 * its colours and hair style from the index alone, so the same index gives the same person. An
 * emoji combines a pack, which sets the head and its colours, with an expression, which sets the
 * eyes and mouth. Sizes are fractions of the picture or of the head radius, so the art scales with
 * the requested size.
 */
#include "app/assets/Art.h"

#include <numbers>

// Avatars (people on a coloured disc) and the six emoji packs (12 faces each).
namespace dc::assets {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr Rgba kInk = FromBytes(50, 34, 30);

// Converts hue, saturation and value to an opaque colour. The hue counts full turns and wraps, so
// 1.25 equals 0.25; it must not be negative, because std::fmod keeps the sign and the sector
// switch would then pick a wrong case.
Rgba Hue(float h, float s, float v) {
    h = std::fmod(h, 1.0f) * 6;
    // c is the spread between the strongest and weakest channel, x the middle channel, and m the
    // amount that lifts all three to the wanted value. For h = 0.5 the sector is 3 and x equals c,
    // which gives cyan.
    float c = v * s, x = c * (1 - std::abs(std::fmod(h, 2.0f) - 1)), m = v - c;
    Rgba out;
    switch (int(h)) {
    case 0:
        out = {c, x, 0, 1};
        break;
    case 1:
        out = {x, c, 0, 1};
        break;
    case 2:
        out = {0, c, x, 1};
        break;
    case 3:
        out = {0, x, c, 1};
        break;
    case 4:
        out = {x, 0, c, 1};
        break;
    default:
        out = {c, 0, x, 1};
        break;
    }
    return {out.r + m, out.g + m, out.b + m, 1};
}

// Joins two circles and a triangle into one heart by taking the smallest of their signed
// distances, which are negative inside. Painting the union in one pass keeps seams from showing
// where the parts overlap.
void Heart(Pixmap& pm, Point c, float r, Rgba colour) {
    auto shape = [=](Point p) {
        float d = std::min(CircleDistance(p, {c.x - r * 0.5f, c.y - r * 0.2f}, r * 0.55f),
                           CircleDistance(p, {c.x + r * 0.5f, c.y - r * 0.2f}, r * 0.55f));
        std::array<Point, 3> tip = {Point{c.x - r * 1.02f, c.y}, Point{c.x + r * 1.02f, c.y},
                                    Point{c.x, c.y + r * 1.05f}};
        return std::min(d, PolygonDistance(p, tip));
    };
    // The bounds have to enclose the whole shape or it is cut off: the circles reach 1.05r
    // sideways and 0.75r up, and the tip 1.05r down.
    Paint(pm, Bounds{c.x - r * 1.1f, c.y - r * 0.8f, c.x + r * 1.1f, c.y + r * 1.1f}, shape, colour);
}

// ---- avatars ----

void Avatar(Pixmap& pm, int index) {
    float s = float(pm.width);
    Point c{s / 2, s / 2};
    static constexpr std::array<Rgba, 4> kSkins = {FromBytes(255, 219, 180), FromBytes(236, 188, 140),
                                                   FromBytes(196, 140, 96), FromBytes(130, 86, 58)};
    static constexpr std::array<Rgba, 5> kHair = {FromBytes(40, 28, 20), FromBytes(110, 64, 30),
                                                  FromBytes(230, 190, 90), FromBytes(180, 60, 30),
                                                  FromBytes(90, 90, 100)};
    // Background hues are spread evenly round the colour wheel, and the shirt below takes the
    // opposite hue, half a turn on, so it stands out from the disc.
    Rgba back = Hue(float(index) / kAvatarCount, 0.45f, 0.92f);
    Rgba skin = kSkins[std::size_t(index % 4)];
    // Skin, hair and style step through their tables at different rates, so neighbouring avatars
    // differ. Index 5 gets skin 1, hair (15 + 1) % 5 = 1 and style 2, the bun.
    Rgba hair = kHair[std::size_t((index * 3 + index / 4) % 5)];
    Rgba shirt = Hue(float(index) / kAvatarCount + 0.5f, 0.65f, 0.8f);
    int style = (index / 2) % 4; // 0 short, 1 long, 2 bun, 3 cap

    FillCircle(pm, c, s * 0.5f, RadialGradient{{c.x, c.y - s * 0.2f}, s * 0.6f, Lighter(back, 0.35f), back});
    // Keep the person inside the disc.
    Pixmap person(pm.width, pm.height);
    Point head{c.x, c.y - s * 0.04f};
    float hr = s * 0.2f;
    // Long hair goes down before the neck, ears and head so that it stays behind them.
    if (style == 1) FillBox(person, {head.x, head.y + hr * 0.4f}, hr * 1.15f, hr * 1.3f, hr * 0.9f, hair);
    // The shoulders run past the bottom of the picture and the edge of the disc on purpose; the
    // masked copy at the end trims them.
    FillBox(person, {c.x, s * 0.95f}, s * 0.36f, s * 0.25f, s * 0.2f, shirt);
    FillBox(person, {c.x, head.y + hr * 1.2f}, hr * 0.35f, hr * 0.4f, hr * 0.2f, Darker(skin, 0.08f));
    FillCircle(person, {head.x - hr, head.y + hr * 0.1f}, hr * 0.22f, skin);
    FillCircle(person, {head.x + hr, head.y + hr * 0.1f}, hr * 0.22f, skin);
    FillCircle(person, head, hr, skin);
    // Hair over the top of the head.
    Paint(
        person, CircleBounds(head, hr * 1.1f),
        [=](Point p) {
            // The larger of two distances is their intersection: a circle slightly bigger than the
            // head, kept only above a horizontal line. A cap's line sits lower, at 0.15 instead of
            // 0.35 head radii above the centre, so it covers more of the forehead.
            float cap = CircleDistance(p, {head.x, head.y - hr * 0.05f}, hr * 1.06f);
            float above = (p.y - (head.y - hr * (style == 3 ? 0.15f : 0.35f)));
            return std::max(cap, above);
        },
        style == 3 ? shirt : hair);
    if (style == 2) FillCircle(person, {head.x, head.y - hr * 1.15f}, hr * 0.4f, hair);
    if (style == 3)
        FillBox(person, {head.x + hr * 0.5f, head.y - hr * 0.2f}, hr * 0.75f, hr * 0.12f, hr * 0.1f,
                Darker(shirt, 0.2f));
    FillCircle(person, {head.x - hr * 0.38f, head.y + hr * 0.12f}, hr * 0.11f, kInk);
    FillCircle(person, {head.x + hr * 0.38f, head.y + hr * 0.12f}, hr * 0.11f, kInk);
    // Since y grows downwards, angles from 0 to pi trace the lower half of an ellipse, which makes
    // a smile.
    auto smile = ArcPoints({head.x, head.y + hr * 0.35f}, hr * 0.35f, hr * 0.22f, 0.2f, kPi - 0.2f, 10);
    StrokePath(person, smile, hr * 0.09f, kInk);
    FillCircle(person, {head.x - hr * 0.6f, head.y + hr * 0.45f}, hr * 0.14f, Rgba{1, 0.4f, 0.4f, 0.3f});
    FillCircle(person, {head.x + hr * 0.6f, head.y + hr * 0.45f}, hr * 0.14f, Rgba{1, 0.4f, 0.4f, 0.3f});
    // Copies the person onto the disc through a circular mask. Drawing straight onto the disc
    // would leave the shoulders sticking out of it.
    for (int y = 0; y < pm.height; ++y) {
        for (int x = 0; x < pm.width; ++x) {
            Rgba px = person.At(x, y);
            // Coverage falls from 1 to 0 across one pixel at the mask's edge, giving a smooth
            // border. The mask is one pixel smaller than the disc, and the white ring painted
            // afterwards covers that join.
            float inside =
                std::clamp(0.5f - CircleDistance({x + 0.5f, y + 0.5f}, c, s * 0.5f - 1), 0.0f, 1.0f);
            if (px.a > 0) pm.Blend(x, y, px, inside);
        }
    }
    FillRing(pm, c, s * 0.5f - s * 0.015f, s * 0.03f, Rgba{1, 1, 1, 0.9f});
}

// ---- emoji ----

enum class Expression { Smile, Laugh, Wink, Sad, Cry, Angry, Surprised, Love, Cool, Tongue, Sleepy, Meh };

struct FaceStyle {
    Rgba skin;
    Rgba feature; // ears, horns, antenna
    int kind;     // 0 round, 1 cat, 2 monster, 3 robot, 4 devil, 5 bear
};

// The position in this table is the pack number given to PaintEmoji, so reordering entries changes
// which pack a number shows.
const std::array<FaceStyle, kEmojiPacks> kPacks = {{
    {FromBytes(255, 204, 52), FromBytes(255, 204, 52), 0},
    {FromBytes(255, 170, 80), FromBytes(230, 130, 50), 1},
    {FromBytes(130, 215, 90), FromBytes(240, 240, 220), 2},
    {FromBytes(170, 190, 210), FromBytes(240, 80, 80), 3},
    {FromBytes(235, 80, 70), FromBytes(120, 30, 40), 4},
    {FromBytes(250, 175, 195), FromBytes(220, 120, 150), 5},
}};

// Draws one emoji around centre c with head radius r. It holds references to the pixmap and the
// style, so both must outlive it.
struct EmojiPainter {
    Pixmap& pm;
    float s;
    Point c;
    float r;
    const FaceStyle& style;

    // A triangle on each side of the head; corners as (out, up) in face radii.
    void MirroredTriangles(Point a, Point b, Point d) const {
        // Up is subtracted because y grows downwards, and side flips only x. With c = (50, 54) and
        // r = 40, the corner (0.95, 0.35) lands at (88, 40) on the right and (12, 40) on the left.
        for (float side : {-1.0f, 1.0f}) {
            std::array<Point, 3> tri = {Point{c.x + side * r * a.x, c.y - r * a.y},
                                        Point{c.x + side * r * b.x, c.y - r * b.y},
                                        Point{c.x + side * r * d.x, c.y - r * d.y}};
            FillPolygon(pm, tri, style.feature);
        }
    }

    // Ears, horns and antenna are painted first so that the head covers their bases and they seem
    // to grow from behind it.
    void Face() const {
        Rgba skin = style.skin;
        switch (style.kind) {
        case 1: // cat ears
            MirroredTriangles({0.95f, 0.35f}, {0.25f, 0.85f}, {0.85f, 1.1f});
            break;
        case 2: // monster horns
        case 4: // devil horns
            MirroredTriangles({0.75f, 0.5f}, {0.3f, 0.8f}, {0.95f, 1.15f});
            break;
        case 3: // robot antenna
            StrokeSegment(pm, {c.x, c.y - r * 0.9f}, {c.x, c.y - r * 1.2f}, r * 0.08f,
                          FromBytes(90, 90, 100));
            FillCircle(pm, {c.x, c.y - r * 1.2f}, r * 0.12f, style.feature);
            break;
        case 5: // bear ears
            for (float side : {-1.0f, 1.0f}) {
                FillCircle(pm, {c.x + side * r * 0.72f, c.y - r * 0.72f}, r * 0.3f, style.feature);
                FillCircle(pm, {c.x + side * r * 0.72f, c.y - r * 0.72f}, r * 0.16f,
                           Lighter(style.feature, 0.3f));
            }
            break;
        default:
            break;
        }
        auto shine = RadialGradient{
            {c.x - r * 0.3f, c.y - r * 0.4f}, r * 1.6f, Lighter(skin, 0.35f), Darker(skin, 0.12f)};
        if (style.kind == 3) {
            FillBox(pm, c, r * 0.92f, r * 0.88f, r * 0.3f, Darker(skin, 0.35f));
            FillBox(pm, c, r * 0.86f, r * 0.82f, r * 0.26f, shine);
        } else {
            // A darker full-size circle under a slightly smaller shaded one leaves a rim 0.06r
            // wide. The robot's two boxes above do the same.
            FillCircle(pm, c, r, Darker(skin, 0.3f));
            FillCircle(pm, c, r * 0.94f, shine);
        }
        if (style.kind == 1) { // whiskers
            for (float side : {-1.0f, 1.0f}) {
                // Both whiskers on a side start at 0.25r below the centre and fan out: the first
                // ends at 0.2 - 0.12 = 0.08r, the second at 0.2 + 0.16 = 0.36r.
                for (float dy : {-0.06f, 0.08f}) {
                    StrokeSegment(pm, {c.x + side * r * 0.45f, c.y + r * 0.25f},
                                  {c.x + side * r * 0.85f, c.y + r * (0.2f + dy * 2)}, r * 0.03f,
                                  Darker(skin, 0.4f));
                }
            }
        }
    }

    void Eye(Point at, float size) const {
        FillCircle(pm, at, size, kInk);
        FillCircle(pm, {at.x - size * 0.3f, at.y - size * 0.35f}, size * 0.35f, Rgba{1, 1, 1, 0.9f});
    }
    // A happy eye uses the upper half of the ellipse and arches upwards; otherwise the lower half
    // gives a drooping lid. The line width follows the head, not the eye size.
    void ClosedEye(Point at, float size, bool happy) const {
        auto arc = happy ? ArcPoints(at, size, size * 0.8f, kPi + 0.3f, 2 * kPi - 0.3f, 8)
                         : ArcPoints(at, size, size * 0.6f, 0.3f, kPi - 0.3f, 8);
        StrokePath(pm, arc, r * 0.07f, kInk);
    }
    // Draws a mouth as part of an ellipse whose centre lies y head radii below the face's centre.
    // Angles within 0 to pi curve into a smile, and those within pi to 2 pi into a frown.
    void Mouth(float fromRad, float toRad, float width, float height, float y) const {
        auto arc = ArcPoints({c.x, c.y + r * y}, r * width, r * height, fromRad, toRad, 12);
        StrokePath(pm, arc, r * 0.08f, kInk);
    }
    void OpenMouth(float width, float height, float y, bool withTongue) const {
        Point m{c.x, c.y + r * y};
        Paint(
            pm, Bounds{m.x - r * width, m.y - r * height, m.x + r * width, m.y + r * height},
            [=, r = r](Point p) {
                float ex = (p.x - m.x) / (r * width), ey = (p.y - m.y) / (r * height);
                // Measures in units of the ellipse's half axes, then scales back by the shorter
                // one to get roughly pixels. That is exact along the short axis and somewhat too
                // small along the long one, which only softens the edge there.
                float ellipse = (std::hypot(ex, ey) - 1) * r * std::min(width, height);
                return std::max(ellipse, m.y - p.y); // the lower half only
            },
            FromBytes(120, 30, 40));
        // The tongue is not clipped to the mouth. In a laugh it reaches about 0.52r below the
        // mouth's centre while the mouth ends at 0.42r, so it hangs over the lip.
        if (withTongue)
            FillCircle(pm, {m.x, m.y + r * height * 0.65f}, r * width * 0.45f, FromBytes(250, 110, 130));
    }

    // Paints the head and then the features over it; Face has to come first or it would cover
    // them. The switch has no default, so an expression added without a case would show a blank
    // face.
    void Draw(Expression e) const {
        Face();
        float ey = c.y - r * 0.15f, ex = r * 0.36f, es = r * 0.12f;
        Point left{c.x - ex, ey}, right{c.x + ex, ey};
        switch (e) {
        case Expression::Smile:
            Eye(left, es), Eye(right, es);
            Mouth(0.3f, kPi - 0.3f, 0.5f, 0.35f, 0.15f);
            break;
        case Expression::Laugh:
            ClosedEye(left, es * 1.3f, true), ClosedEye(right, es * 1.3f, true);
            OpenMouth(0.55f, 0.42f, 0.22f, true);
            break;
        case Expression::Wink:
            Eye(left, es), ClosedEye(right, es * 1.3f, true);
            Mouth(0.3f, kPi - 0.3f, 0.5f, 0.35f, 0.15f);
            break;
        case Expression::Sad:
            Eye(left, es), Eye(right, es);
            Mouth(kPi + 0.5f, 2 * kPi - 0.5f, 0.4f, 0.25f, 0.6f);
            break;
        case Expression::Cry:
            ClosedEye(left, es * 1.3f, false), ClosedEye(right, es * 1.3f, false);
            Mouth(kPi + 0.5f, 2 * kPi - 0.5f, 0.4f, 0.25f, 0.65f);
            FillCircle(pm, {left.x - r * 0.05f, ey + r * 0.35f}, r * 0.11f, FromBytes(90, 170, 255));
            FillCircle(pm, {right.x + r * 0.05f, ey + r * 0.35f}, r * 0.11f, FromBytes(90, 170, 255));
            break;
        case Expression::Angry:
            Eye(left, es), Eye(right, es);
            // Each brow slopes down towards the nose, from 0.28r above the eye line at its outer
            // end to 0.12r at its inner end, which gives the frown.
            StrokeSegment(pm, {left.x - r * 0.2f, ey - r * 0.28f}, {left.x + r * 0.15f, ey - r * 0.12f},
                          r * 0.08f, kInk);
            StrokeSegment(pm, {right.x + r * 0.2f, ey - r * 0.28f}, {right.x - r * 0.15f, ey - r * 0.12f},
                          r * 0.08f, kInk);
            Mouth(kPi + 0.6f, 2 * kPi - 0.6f, 0.35f, 0.2f, 0.55f);
            break;
        case Expression::Surprised:
            Eye(left, es * 1.2f), Eye(right, es * 1.2f);
            FillCircle(pm, {c.x, c.y + r * 0.4f}, r * 0.18f, FromBytes(120, 30, 40));
            break;
        case Expression::Love:
            Heart(pm, left, r * 0.2f, FromBytes(235, 40, 70));
            Heart(pm, right, r * 0.2f, FromBytes(235, 40, 70));
            Mouth(0.3f, kPi - 0.3f, 0.5f, 0.35f, 0.15f);
            break;
        case Expression::Cool:
            FillBox(pm, {left.x, ey}, r * 0.28f, r * 0.18f, r * 0.12f, FromBytes(30, 30, 40));
            FillBox(pm, {right.x, ey}, r * 0.28f, r * 0.18f, r * 0.12f, FromBytes(30, 30, 40));
            StrokeSegment(pm, {c.x - r * 0.8f, ey - r * 0.08f}, {c.x + r * 0.8f, ey - r * 0.08f}, r * 0.06f,
                          FromBytes(30, 30, 40));
            FillCircle(pm, {left.x - r * 0.1f, ey - r * 0.06f}, r * 0.05f, Rgba{1, 1, 1, 0.6f});
            // The uneven angles make a smirk: the right end stops about 0.32r below the centre and
            // the left end about 0.44r, so the right corner sits higher.
            Mouth(0.4f, kPi - 0.9f, 0.45f, 0.3f, 0.2f);
            break;
        case Expression::Tongue:
            Eye(left, es), Eye(right, es);
            // The tongue goes down before the mouth so that the line of the lips crosses over it.
            FillBox(pm, {c.x + r * 0.1f, c.y + r * 0.55f}, r * 0.17f, r * 0.2f, r * 0.16f,
                    FromBytes(250, 110, 130));
            Mouth(0.25f, kPi - 0.25f, 0.45f, 0.25f, 0.2f);
            break;
        case Expression::Sleepy:
            ClosedEye(left, es * 1.3f, false), ClosedEye(right, es * 1.3f, false);
            FillCircle(pm, {c.x, c.y + r * 0.45f}, r * 0.1f, FromBytes(120, 30, 40));
            // The four points, joined in order, form a letter Z beside the head.
            StrokePath(pm,
                       std::array<Point, 4>{
                           Point{c.x + r * 0.55f, c.y - r * 0.85f}, Point{c.x + r * 0.8f, c.y - r * 0.85f},
                           Point{c.x + r * 0.55f, c.y - r * 0.6f}, Point{c.x + r * 0.8f, c.y - r * 0.6f}},
                       r * 0.07f, FromBytes(60, 90, 200));
            break;
        case Expression::Meh:
            Eye(left, es), Eye(right, es);
            StrokeSegment(pm, {c.x - r * 0.3f, c.y + r * 0.45f}, {c.x + r * 0.3f, c.y + r * 0.4f}, r * 0.08f,
                          kInk);
            break;
        }
    }
};

} // namespace

Pixmap PaintAvatar(int size, int index) {
    Pixmap pm(size, size);
    // In C++ the remainder of a negative number is not positive, so the count is added and the
    // remainder taken again. Index -1 becomes the last avatar.
    Avatar(pm, ((index % kAvatarCount) + kAvatarCount) % kAvatarCount);
    return pm;
}

Pixmap PaintEmoji(int size, int pack, int index) {
    Pixmap pm(size, size);
    float s = float(size);
    const FaceStyle& style = kPacks[std::size_t(((pack % kEmojiPacks) + kEmojiPacks) % kEmojiPacks)];
    // The head sits a little below the middle to leave room on top. The robot's antenna reaches
    // 1.32r = 0.528s above the centre, so it ends 0.012s inside the picture; from a centre at 0.5s
    // it would be cut off.
    EmojiPainter painter{pm, s, {s / 2, s * 0.54f}, s * 0.4f, style};
    // The index is cast directly to Expression, so the enum's order is the order of faces in every
    // pack, and the number of enumerators must match kEmojiPerPack.
    painter.Draw(Expression(((index % kEmojiPerPack) + kEmojiPerPack) % kEmojiPerPack));
    return pm;
}

} // namespace dc::assets
