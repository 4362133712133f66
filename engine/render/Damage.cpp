/*
 * Works out which output pixels have to be redrawn when one list of draw commands replaces
 * another. Lists of equal length are compared position by position; otherwise the commands between
 * the common start and the common end count as changed. Old and new bounds of the changed commands
 * go through Add, which keeps the areas apart from one another and at most six in number.
 */
#include "engine/render/Damage.h"

#include <algorithm>
#include <cmath>

namespace dc::render {
namespace {

constexpr int kMaxAreas = 6;
constexpr int kFilterMargin = 2; // linear filtering and anti-aliased edges reach past the corners

PixelRect Union(const PixelRect& a, const PixelRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The comparisons include equality, so rectangles that merely share an edge or a corner are merged
// too, although the ends are excluded.
bool Touch(const PixelRect& a, const PixelRect& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

void Add(std::vector<PixelRect>& areas, PixelRect area) {
    if (area.empty()) return;
    // Swallow every area it touches, then every area the grown one touches.
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = areas.begin(); it != areas.end(); ++it) {
            if (Touch(*it, area)) {
                area = Union(area, *it);
                areas.erase(it);
                grew = true;
                // The erase has invalidated the iterator, and the grown area may now touch ones
                // already passed, so the scan starts over.
                break;
            }
        }
    }
    areas.push_back(area);
    if (int(areas.size()) > kMaxAreas) {
        // Many scattered changes: one area costs less to draw than many passes over the list.
        PixelRect all = areas.front();
        for (const PixelRect& a : areas)
            all = Union(all, a);
        areas = {all};
    }
}

} // namespace

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

PixelRect Bounds(const DrawCommand& c) {
    float minX = c.corners[0].x, maxX = minX, minY = c.corners[0].y, maxY = minY;
    for (const Corner& k : c.corners) {
        minX = std::min(minX, k.x);
        maxX = std::max(maxX, k.x);
        minY = std::min(minY, k.y);
        maxY = std::max(maxY, k.y);
    }
    // Corners from 10 to 30 give 8 to 32.
    PixelRect box{int(std::floor(minX)) - kFilterMargin, int(std::floor(minY)) - kFilterMargin,
                  int(std::ceil(maxX)) + kFilterMargin, int(std::ceil(maxY)) + kFilterMargin};
    // Without overlap the ends come out reversed, which empty() reports and Add drops.
    if (c.clipW >= 0) box = Intersect(box, {c.clipX, c.clipY, c.clipX + c.clipW, c.clipY + c.clipH});
    return box;
}

std::vector<PixelRect> Damage(const std::vector<DrawCommand>& drawn, const std::vector<DrawCommand>& next) {
    std::vector<PixelRect> areas;
    if (drawn.size() == next.size()) {
        for (std::size_t i = 0; i < next.size(); ++i) {
            if (drawn[i] == next[i]) continue;
            Add(areas, Bounds(drawn[i]));
            Add(areas, Bounds(next[i]));
        }
        return areas;
    }
    // Something appeared or went: what lies between the common start and the common end changed.
    std::size_t prefix = 0;
    while (prefix < drawn.size() && prefix < next.size() && drawn[prefix] == next[prefix])
        ++prefix;
    std::size_t suffix = 0;
    // The suffix may not reach into the prefix: from {A} to {A, A} the prefix is 1, so the suffix
    // stays 0 and the second A counts as added.
    while (suffix < drawn.size() - prefix && suffix < next.size() - prefix &&
           drawn[drawn.size() - 1 - suffix] == next[next.size() - 1 - suffix])
        ++suffix;
    for (std::size_t i = prefix; i < drawn.size() - suffix; ++i)
        Add(areas, Bounds(drawn[i]));
    for (std::size_t i = prefix; i < next.size() - suffix; ++i)
        Add(areas, Bounds(next[i]));
    return areas;
}

} // namespace dc::render
