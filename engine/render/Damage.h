#pragma once

#include "engine/render/DrawCommand.h"

#include <vector>

namespace dc::render {

// A rectangle of output pixels, x0..x1 and y0..y1 with the ends excluded.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int area() const { return empty() ? 0 : (x1 - x0) * (y1 - y0); }
    bool operator==(const PixelRect&) const = default;
};

PixelRect Intersect(const PixelRect& a, const PixelRect& b);

// The pixels a command may touch: its corners' box, widened for filtering, within its clip.
PixelRect Bounds(const DrawCommand& command);

// The areas of the screen whose picture differs between the command list drawn last and the
// next one: where a changed command was and where it is now. A few rectangles at most (close
// ones are merged), so that a moving pawn and a ticking timer redraw two small areas, not the
// whole screen.
std::vector<PixelRect> Damage(const std::vector<DrawCommand>& drawn, const std::vector<DrawCommand>& next);

} // namespace dc::render
