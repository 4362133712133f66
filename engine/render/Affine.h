#pragma once

#include <cmath>
#include <numbers>

namespace dc::render {

// A 2D affine map: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static Affine Translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Affine Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise in a y-up frame.
    static Affine RotateDegrees(float degrees) {
        float r = degrees * std::numbers::pi_v<float> / 180;
        float cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,     a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
    }
    float X(float x, float y) const { return a * x + c * y + e; }
    float Y(float x, float y) const { return b * x + d * y + f; }
};

} // namespace dc::render
