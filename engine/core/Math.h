/*
 * Small value types for positions, colours and rectangles, passed and returned by copy. The vector
 * Lerps are built from the operators beside them, while Color blends its four channels directly.
 * No interpolation here limits t; a caller that needs it within 0..1 can pass it through
 * Mathf::Clamp01 first.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace dc {

struct Vector2 {
    float x = 0;
    float y = 0;

    friend Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    friend Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
    // Compares the floats exactly, with no tolerance, so results of different calculations may
    // differ in the last bits.
    friend bool operator==(Vector2, Vector2) = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
    // A t outside 0..1 extrapolates: from x = 0 to x = 10, t = 1.5 gives 15.
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
};

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;

    friend Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vector3, Vector3) = default;
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static Vector3 one() { return {1, 1, 1}; }
};

// Components in 0..1, as the drawing code expects them.
struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;

    friend bool operator==(Color, Color) = default;
    static Color white() { return {1, 1, 1, 1}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }
    // Divides by 255, so 255 becomes 1 and 51 becomes 0.2. Arguments are not clamped: values
    // outside 0..255 give components outside 0..1.
    static Color FromBytes(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    static Color Lerp(Color a, Color b, float t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
};

// An axis-aligned rectangle in canvas units, origin at the top-left, y down.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    friend bool operator==(Rect, Rect) = default;
    // All four edges count as inside, so a point on the border shared by two adjacent rectangles
    // is in both.
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    // Rectangles that do not overlap give a zero width or height, not a negative one: x spans
    // 0..10 and 20..30 give left 20, right 10 and so width 0. The position is still filled in, so
    // judge emptiness by the size.
    Rect Intersect(Rect o) const {
        float left = std::max(x, o.x);
        float top = std::max(y, o.y);
        float right = std::min(x + width, o.x + o.width);
        float bottom = std::min(y + height, o.y + o.height);
        return {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
    }
    Vector2 center() const { return {x + width / 2, y + height / 2}; }
};

namespace Mathf {
inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
// At t = 1 rounding can leave the result slightly off b when a and b differ greatly in magnitude.
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
} // namespace Mathf

} // namespace dc
