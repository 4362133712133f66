#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Procedural pictures: an RGBA pixel buffer and antialiased shape painting.
// Shapes are signed distance functions in pixels (negative inside), so the edge
// coverage comes out right at any picture size without supersampling.
namespace dc::assets {

// Straight (not premultiplied) colour, channels 0..1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

constexpr Rgba FromBytes(int r, int g, int b, int a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}
Rgba Mix(Rgba a, Rgba b, float t);
Rgba Lighter(Rgba c, float amount); // towards white
Rgba Darker(Rgba c, float amount);  // towards black
Rgba WithAlpha(Rgba c, float alpha);

struct Point {
    float x = 0, y = 0;
};

struct Pixmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // row-major, top row first, 4 bytes per pixel
    // A band of a taller picture: buffer row 0 is picture row `originY`. Pixel
    // arguments are picture rows; painting outside the band is skipped.
    int originY = 0;

    Pixmap() = default;
    Pixmap(int w, int h) : width(w), height(h), rgba(std::size_t(w) * std::size_t(h) * 4, 0) {}

    Rgba At(int x, int y) const;
    // Source-over blend of `c` with coverage `alpha` onto pixel (x, y).
    void Blend(int x, int y, Rgba c, float alpha);
};

// Signed distances, in pixels, negative inside.
float CircleDistance(Point p, Point centre, float radius);
float BoxDistance(Point p, Point centre, float halfWidth, float halfHeight, float cornerRadius);
float SegmentDistance(Point p, Point a, Point b, float halfThickness);
float PolygonDistance(Point p, std::span<const Point> vertices);

std::vector<Point> StarPolygon(Point centre, float outer, float inner, int points, float rotationRad);
std::vector<Point> RegularPolygon(Point centre, float radius, int sides, float rotationRad);

struct Bounds {
    float x0, y0, x1, y1;
};
Bounds CircleBounds(Point c, float r);
Bounds PolygonBounds(std::span<const Point> vertices);

// Paints every pixel of `area` whose distance `sdf(Point)` puts it inside the
// shape, with colour `shade(Point)`; edge pixels are blended by coverage.
template <class Sdf, class Shade>
void Paint(Pixmap& pm, Bounds area, Sdf&& sdf, Shade&& shade) {
    int x0 = std::max(0, int(std::floor(area.x0 - 1)));
    int y0 = std::max(pm.originY, int(std::floor(area.y0 - 1)));
    int x1 = std::min(pm.width, int(std::ceil(area.x1 + 1)));
    int y1 = std::min(pm.originY + pm.height, int(std::ceil(area.y1 + 1)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Point p{x + 0.5f, y + 0.5f};
            float coverage = std::clamp(0.5f - sdf(p), 0.0f, 1.0f);
            if (coverage > 0) pm.Blend(x, y, shade(p), coverage);
        }
    }
}

template <class Sdf>
void Paint(Pixmap& pm, Bounds area, Sdf&& sdf, Rgba colour) {
    Paint(pm, area, std::forward<Sdf>(sdf), [colour](Point) { return colour; });
}

// The common shapes, with a solid colour or a shading function.
template <class Shade>
void FillCircle(Pixmap& pm, Point c, float r, Shade&& shade) {
    Paint(
        pm, CircleBounds(c, r), [=](Point p) { return CircleDistance(p, c, r); }, shade);
}
template <class Shade>
void FillRing(Pixmap& pm, Point c, float r, float thickness, Shade&& shade) {
    Paint(
        pm, CircleBounds(c, r + thickness),
        [=](Point p) { return std::abs(CircleDistance(p, c, r)) - thickness / 2; }, shade);
}
template <class Shade>
void FillBox(Pixmap& pm, Point c, float halfW, float halfH, float corner, Shade&& shade) {
    Paint(
        pm, Bounds{c.x - halfW, c.y - halfH, c.x + halfW, c.y + halfH},
        [=](Point p) { return BoxDistance(p, c, halfW, halfH, corner); }, shade);
}
template <class Shade>
void StrokeSegment(Pixmap& pm, Point a, Point b, float thickness, Shade&& shade) {
    float h = thickness / 2;
    Paint(
        pm,
        Bounds{std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h,
               std::max(a.y, b.y) + h},
        [=](Point p) { return SegmentDistance(p, a, b, h); }, shade);
}
template <class Shade>
void FillPolygon(Pixmap& pm, std::span<const Point> vertices, Shade&& shade) {
    Paint(
        pm, PolygonBounds(vertices), [vertices](Point p) { return PolygonDistance(p, vertices); }, shade);
}
// The polygon grown by `width` on every side: an outline once the polygon is filled on top.
void OutlinePolygon(Pixmap& pm, std::span<const Point> vertices, float width, Rgba colour);
// A polyline of round-capped segments (arcs, digits, mouths).
void StrokePath(Pixmap& pm, std::span<const Point> points, float thickness, Rgba colour);
// Points along an arc, angles in radians, y pointing down.
std::vector<Point> ArcPoints(Point centre, float rx, float ry, float fromRad, float toRad, int segments);

// Paints a large picture in horizontal bands on several threads; `paint` must
// only draw through Paint and the shape helpers (which honour the band).
Pixmap PaintInBands(int width, int height, const std::function<void(Pixmap&)>& paint);

// Shading helpers.
struct VerticalGradient {
    float top, bottom;
    Rgba from, to;
    Rgba operator()(Point p) const {
        return Mix(from, to, std::clamp((p.y - top) / (bottom - top), 0.0f, 1.0f));
    }
};
struct RadialGradient {
    Point centre;
    float radius;
    Rgba inner, outer;
    Rgba operator()(Point p) const {
        float d = std::hypot(p.x - centre.x, p.y - centre.y) / radius;
        return Mix(inner, outer, std::clamp(d, 0.0f, 1.0f));
    }
};

// A soft drop shadow under a circle: a blurred darkening that fades out over `blur` pixels.
void SoftShadow(Pixmap& pm, Point c, float r, float blur, float opacity);

} // namespace dc::assets
