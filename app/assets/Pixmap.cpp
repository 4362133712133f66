/*
 * Does the arithmetic behind the painted pictures: mixes colours, blends pixels into a byte buffer
 * and measures how far a point lies from a shape's edge. A shape helper works out a bounding box
 * and hands it with a distance function to Paint, which clips the box, turns distance into
 * coverage and calls Blend. Blend goes over what is already there, so the order of painting
 * decides what ends up on top. PaintInBands runs one painting function over separate horizontal
 * bands and stacks the results.
 */
#include "app/assets/Pixmap.h"

#include <cstring>
#include <numbers>
#include <thread>

namespace dc::assets {

Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// The target takes c's own alpha, so mixing shifts the colour but not the opacity.
Rgba Lighter(Rgba c, float amount) {
    return Mix(c, Rgba{1, 1, 1, c.a}, amount);
}
Rgba Darker(Rgba c, float amount) {
    return Mix(c, Rgba{0, 0, 0, c.a}, amount);
}
Rgba WithAlpha(Rgba c, float alpha) {
    return {c.r, c.g, c.b, alpha};
}

// `y` is a picture row: with originY 100, row 103 is read from buffer row 3. The index is not
// range-checked, so x must lie in 0..width-1 and y inside the band.
Rgba Pixmap::At(int x, int y) const {
    const std::uint8_t* px = &rgba[(std::size_t(y - originY) * std::size_t(width) + std::size_t(x)) * 4];
    return FromBytes(px[0], px[1], px[2], px[3]);
}

void Pixmap::Blend(int x, int y, Rgba c, float coverage) {
    std::uint8_t* px = &rgba[(std::size_t(y - originY) * std::size_t(width) + std::size_t(x)) * 4];
    float sa = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (sa >= 1.0f) { // the common case inside opaque shapes
        px[0] = std::uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
        px[1] = std::uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
        px[2] = std::uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
        px[3] = 255;
        return;
    }
    float da = px[3] / 255.0f;
    // The colour is divided by the resulting alpha to stay unpremultiplied. Half-opaque white on
    // an empty pixel gives sa 0.5, da 0, outA 0.5, so the bytes become 255, 255, 255, 128 and not
    // a grey.
    float outA = sa + da * (1 - sa);
    if (outA <= 0) return;
    auto channel = [&](float s, std::uint8_t d) {
        float v = (s * sa + (d / 255.0f) * da * (1 - sa)) / outA;
        return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
    };
    px[0] = channel(c.r, px[0]);
    px[1] = channel(c.g, px[1]);
    px[2] = channel(c.b, px[2]);
    px[3] = std::uint8_t(outA * 255 + 0.5f);
}

Pixmap PaintInBands(int width, int height, const std::function<void(Pixmap&)>& paint) {
    int bands = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    // Rounded up so that the bands cover every row: 10 rows for 8 bands gives 2 rows each, hence 5
    // bands.
    int rows = (height + bands - 1) / bands;
    std::vector<Pixmap> parts;
    for (int top = 0; top < height; top += rows) {
        Pixmap band(width, std::min(rows, height - top));
        band.originY = top;
        parts.push_back(std::move(band));
    }
    std::vector<std::jthread> workers;
    // Threads start only once `parts` is complete, because growing the vector could move the bands
    // they refer to. `paint` runs concurrently, so it must not change shared state without
    // locking.
    for (Pixmap& band : parts)
        workers.emplace_back([&paint, &band] { paint(band); });
    workers.clear(); // joins
    Pixmap whole(width, height);
    std::size_t at = 0;
    for (const Pixmap& band : parts) {
        std::memcpy(whole.rgba.data() + at, band.rgba.data(), band.rgba.size());
        at += band.rgba.size();
    }
    return whole;
}

float CircleDistance(Point p, Point c, float r) {
    return std::hypot(p.x - c.x, p.y - c.y) - r;
}

float BoxDistance(Point p, Point c, float hw, float hh, float corner) {
    corner = std::min({corner, hw, hh});
    // Measures from a box shrunk by the corner radius, which is then subtracted again to round the
    // corners. With hw = hh = 10 and corner 2, a point 13 to the right has qx 5 and qy -8, so the
    // distance is 5 + 0 - 2 = 3.
    float qx = std::abs(p.x - c.x) - (hw - corner);
    float qy = std::abs(p.y - c.y) - (hh - corner);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - corner;
}

float SegmentDistance(Point p, Point a, Point b, float h) {
    float bax = b.x - a.x, bay = b.y - a.y;
    float pax = p.x - a.x, pay = p.y - a.y;
    float len2 = bax * bax + bay * bay;
    // Clamping to the ends gives round caps; a zero-length segment becomes a disc around `a`.
    float t = len2 > 0 ? std::clamp((pax * bax + pay * bay) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(pax - bax * t, pay - bay * t) - h;
}

float PolygonDistance(Point p, std::span<const Point> v) {
    float best = 1e30f;
    bool inside = false;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        best = std::min(best, SegmentDistance(p, v[j], v[i], 0));
        // Even-odd test with a ray to the right. An edge that crosses has ends at different
        // heights, so the division below cannot be by zero.
        bool crosses = (v[i].y > p.y) != (v[j].y > p.y);
        if (crosses && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside ? -best : best;
}

std::vector<Point> StarPolygon(Point c, float outer, float inner, int points, float rotation) {
    std::vector<Point> v;
    for (int i = 0; i < points * 2; ++i) {
        // Tips and notches alternate, so 5 points make 10 vertices 36 degrees apart; at rotation 0
        // the first tip points straight up.
        float a = rotation + float(i) * std::numbers::pi_v<float> / float(points);
        float r = i % 2 == 0 ? outer : inner;
        v.push_back({c.x + r * std::sin(a), c.y - r * std::cos(a)});
    }
    return v;
}

std::vector<Point> RegularPolygon(Point c, float radius, int sides, float rotation) {
    std::vector<Point> v;
    for (int i = 0; i < sides; ++i) {
        float a = rotation + float(i) * 2 * std::numbers::pi_v<float> / float(sides);
        v.push_back({c.x + radius * std::sin(a), c.y - radius * std::cos(a)});
    }
    return v;
}

Bounds CircleBounds(Point c, float r) {
    return {c.x - r, c.y - r, c.x + r, c.y + r};
}

Bounds PolygonBounds(std::span<const Point> v) {
    Bounds b{1e30f, 1e30f, -1e30f, -1e30f};
    for (Point p : v)
        b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
    return b;
}

void OutlinePolygon(Pixmap& pm, std::span<const Point> v, float width, Rgba colour) {
    Bounds b = PolygonBounds(v);
    Paint(
        pm, Bounds{b.x0 - width, b.y0 - width, b.x1 + width, b.y1 + width},
        [v, width](Point p) { return PolygonDistance(p, v) - width; }, colour);
}

void StrokePath(Pixmap& pm, std::span<const Point> points, float thickness, Rgba colour) {
    // Painted as one shape so that overlapping joints are not blended twice.
    Bounds b = PolygonBounds(points);
    float h = thickness / 2;
    Paint(
        pm, Bounds{b.x0 - h, b.y0 - h, b.x1 + h, b.y1 + h},
        [points, h](Point p) {
            // Stays huge with fewer than two points, so nothing is painted.
            float d = 1e30f;
            for (std::size_t i = 1; i < points.size(); ++i)
                d = std::min(d, SegmentDistance(p, points[i - 1], points[i], h));
            return d;
        },
        colour);
}

std::vector<Point> ArcPoints(Point c, float rx, float ry, float from, float to, int segments) {
    std::vector<Point> v;
    // Includes both ends, giving segments + 1 points; `segments` must be at least 1.
    for (int i = 0; i <= segments; ++i) {
        float a = from + (to - from) * float(i) / float(segments);
        v.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    return v;
}

void SoftShadow(Pixmap& pm, Point c, float r, float blur, float opacity) {
    Paint(
        pm, CircleBounds(c, r + blur), [=](Point p) { return CircleDistance(p, c, r + blur) + 0.5f; },
        [=](Point p) {
            float d = CircleDistance(p, c, r);
            // Full opacity up to the circle's edge, then a squared fall-off: with r 10 and blur 4,
            // a point 12 from the centre has d 2, fade 0.5 and a quarter of the opacity.
            float fade = 1 - std::clamp(d / blur, 0.0f, 1.0f);
            return Rgba{0, 0, 0, opacity * fade * fade};
        });
}

} // namespace dc::assets
