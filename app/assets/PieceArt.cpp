#include "app/assets/Art.h"

#include <numbers>

namespace dc::assets {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A classic Ludo pawn — round head, flared body, broad foot — standing in a
// frame of `w` x 1.25w, drawn at horizontal offset `dx` and scale `s` (1 = full frame).
void PawnFigure(Pixmap& pm, float w, float dx, float s) {
    float cx = w / 2 + dx;
    float hgt = w * 1.25f;
    auto y = [&](float f) { return hgt - (hgt - f * hgt) * s - hgt * 0.02f; }; // scaled from the foot
    auto x = [&](float f) { return cx + f * w * s; };
    Point head{cx, y(0.24f)};
    float headR = w * 0.2f * s;
    std::array<Point, 4> body = {Point{x(-0.1f), y(0.38f)}, Point{x(0.1f), y(0.38f)},
                                 Point{x(0.3f), y(0.86f)}, Point{x(-0.3f), y(0.86f)}};
    Point foot{cx, y(0.88f)};
    float footW = w * 0.38f * s, footH = w * 0.08f * s;
    Point collar{cx, y(0.4f)};
    float collarW = w * 0.2f * s, collarH = w * 0.04f * s;
    auto shape = [=](Point p) {
        float d = CircleDistance(p, head, headR);
        d = std::min(d, PolygonDistance(p, body));
        d = std::min(d, BoxDistance(p, foot, footW, footH, footH));
        return std::min(d, BoxDistance(p, collar, collarW, collarH, collarH));
    };
    Bounds all{cx - w * 0.45f, y(0.0f), cx + w * 0.45f, hgt};
    float outline = std::max(1.5f, w * 0.035f * s);

    // Ground shadow, outline, then the body lit from the upper left.
    Paint(
        pm, Bounds{cx - footW * 1.3f, foot.y - footH * 2, cx + footW * 1.3f, hgt},
        [=](Point p) {
            float ex = (p.x - cx) / (footW * 1.2f), ey = (p.y - foot.y - footH * 0.6f) / (footH * 1.6f);
            return (std::sqrt(ex * ex + ey * ey) - 1) * footH;
        },
        Rgba{0, 0, 0, 0.25f});
    Paint(
        pm, all, [=](Point p) { return shape(p) - outline; }, FromBytes(60, 60, 66));
    Paint(pm, all, shape, [=](Point p) {
        float lx = (p.x - (cx - w * 0.12f * s)) / (w * 0.5f * s);
        float ly = (p.y - head.y) / (hgt * 0.9f * s);
        float light = std::clamp(1.0f - 0.5f * std::hypot(lx, ly * 0.6f), 0.45f, 1.0f);
        return Rgba{light, light, light, 1};
    });
    // Shine on the head and a soft band on the body.
    FillCircle(pm, {head.x - headR * 0.35f, head.y - headR * 0.35f}, headR * 0.32f, Rgba{1, 1, 1, 0.85f});
    StrokeSegment(pm, {x(-0.1f), y(0.5f)}, {x(-0.18f), y(0.8f)}, w * 0.05f * s, Rgba{1, 1, 1, 0.45f});
}

// The dice body and pips at an angle, into the frame centred on `c`.
void DiceFigure(Pixmap& pm, Point c, float half, int value, float angle, float alpha) {
    float cosA = std::cos(angle), sinA = std::sin(angle);
    auto local = [=](Point p) {
        float dx = p.x - c.x, dy = p.y - c.y;
        return Point{c.x + dx * cosA + dy * sinA, c.y - dx * sinA + dy * cosA};
    };
    float reach = half * 1.42f;
    Bounds area{c.x - reach, c.y - reach, c.x + reach, c.y + reach};
    float corner = half * 0.28f;
    Paint(
        pm, area,
        [=](Point p) {
            return BoxDistance(local(p), {c.x, c.y + half * 0.06f}, half, half, corner);
        },
        Rgba{0, 0, 0, 0.3f * alpha});
    Paint(
        pm, area, [=](Point p) { return BoxDistance(local(p), c, half, half, corner); },
        WithAlpha(FromBytes(120, 120, 130), alpha));
    float inner = half * 0.93f;
    Paint(
        pm, area, [=](Point p) { return BoxDistance(local(p), c, inner, inner, corner * 0.9f); },
        [=](Point p) {
            Point q = local(p);
            float t = std::clamp((q.y - (c.y - inner)) / (2 * inner), 0.0f, 1.0f);
            return WithAlpha(Mix(FromBytes(255, 255, 255), FromBytes(222, 222, 230), t), alpha);
        });
    // Pip centres on a 3 x 3 grid: -1, 0, 1.
    static const std::array<std::vector<Point>, 6> kPips = {{
        {{0, 0}},
        {{-1, -1}, {1, 1}},
        {{-1, -1}, {0, 0}, {1, 1}},
        {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}},
        {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}},
        {{-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}},
    }};
    float spacing = half * 0.5f;
    float pipR = value == 1 ? half * 0.24f : half * 0.17f;
    Rgba pipColour = value == 1 ? FromBytes(220, 30, 40) : FromBytes(30, 30, 40);
    if (value < 1) return; // a blank face
    for (Point g : kPips[std::size_t(value - 1)]) {
        Point pc{g.x * spacing, g.y * spacing};
        Point at{c.x + pc.x * cosA - pc.y * sinA, c.y + pc.x * sinA + pc.y * cosA};
        FillCircle(pm, at, pipR, WithAlpha(pipColour, alpha));
        FillCircle(pm, {at.x - pipR * 0.3f, at.y - pipR * 0.3f}, pipR * 0.3f, Rgba{1, 1, 1, 0.35f * alpha});
    }
}

// A white band on a wider rim, both centred on the circle of `radius`.
void WhiteRingOnRim(Pixmap& pm, Point c, float radius, float rimWidth, float bandWidth, Rgba rim) {
    FillRing(pm, c, radius, rimWidth, rim);
    FillRing(pm, c, radius, bandWidth, Rgba{1, 1, 1, 1});
}

// A dice face seen straight on; value 0 is a face without pips.
Pixmap UprightDice(int size, int value) {
    Pixmap pm(size, size);
    float h = float(size) / 2;
    DiceFigure(pm, {h, h}, h * 0.8f, value, 0, 1);
    return pm;
}

} // namespace

Pixmap PaintPawn(int size) {
    Pixmap pm(size, int(std::lround(size * 1.25f)));
    PawnFigure(pm, float(size), 0, 1);
    return pm;
}

Pixmap PaintPawnJoint(int size) {
    Pixmap pm(size, int(std::lround(size * 1.25f)));
    float w = float(size);
    PawnFigure(pm, w, w * 0.16f, 0.78f);
    PawnFigure(pm, w, -w * 0.16f, 0.78f);
    return pm;
}

Pixmap PaintPawnHighlight(int size) {
    // A bright ring with a dark edge and a golden glow: it must read on white yards and on every slot colour.
    Pixmap pm(size, size);
    float h = float(size) / 2;
    Point c{h, h};
    float ring = h * 0.7f;
    Paint(
        pm, CircleBounds(c, h), [=](Point p) { return CircleDistance(p, c, h * 0.98f); },
        [=](Point p) {
            float d = std::abs(std::hypot(p.x - c.x, p.y - c.y) - ring) / (h * 0.3f);
            float glow = std::clamp(1 - d, 0.0f, 1.0f);
            return Rgba{1, 0.85f, 0.2f, glow * glow * 0.8f};
        });
    WhiteRingOnRim(pm, c, ring, h * 0.16f, h * 0.1f, Rgba{0.25f, 0.15f, 0, 0.55f});
    return pm;
}

Pixmap PaintMoveMarker(int size) {
    // White, so that it takes the seat's colour; the dark rims keep it apart from a yard spot or
    // square of that same colour.
    Pixmap pm(size, size);
    float h = float(size) / 2;
    Point c{h, h};
    WhiteRingOnRim(pm, c, h * 0.8f, h * 0.2f, h * 0.13f, Rgba{0.1f, 0.1f, 0.12f, 0.75f});
    return pm;
}

Pixmap PaintDiceBlank(int size) {
    return UprightDice(size, 0);
}

Pixmap PaintDiceFace(int size, int value) {
    return UprightDice(size, std::clamp(value, 1, 6));
}

Pixmap PaintDiceRollFrame(int size, int frame) {
    Pixmap pm(size, size);
    float h = float(size) / 2;
    float angle = float(frame) * 2 * kPi / kDiceRollFrames * 0.75f;
    // A little bounce and a faint trail read as motion at a glance.
    float lift = std::abs(std::sin(float(frame) * kPi / 4)) * h * 0.08f;
    int face = (frame * 4) % 6 + 1;
    DiceFigure(pm, {h, h - lift}, h * 0.72f, (face + 2) % 6 + 1, angle - 0.5f, 0.25f);
    DiceFigure(pm, {h, h - lift}, h * 0.72f, face, angle, 1);
    return pm;
}

} // namespace dc::assets
