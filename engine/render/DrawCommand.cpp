/*
 * Turns a DrawCommand into SDL drawing calls. Draw sets the clip rectangle, then picks the first
 * path that fits: a fan of triangles for a partial radial fill, nine pieces for a sliced texture,
 * a plain fill or copy for an upright rectangle, and two triangles for any other shape. The
 * triangle paths get their vertices from Frame, which maps a unit square onto the command's
 * corners.
 */
#include "engine/render/DrawCommand.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace dc::render {
namespace {

// Holds the command by reference, so it must not outlive the Draw call that made it.
struct Frame {
    const DrawCommand& c;
    SDL_Color colour;

    // A point of the picture's own square (u, v in 0..1, v down) on screen.
    SDL_Vertex At(float u, float v, float tu, float tv) const {
        // Three corners are enough because the shape is affine: at u = v = 1 the sum gives tr + bl
        // - tl, the fourth corner of a parallelogram.
        const Corner &tl = c.corners[0], &tr = c.corners[1], &bl = c.corners[3];
        SDL_Vertex vertex;
        vertex.position = {tl.x + u * (tr.x - tl.x) + v * (bl.x - tl.x),
                           tl.y + u * (tr.y - tl.y) + v * (bl.y - tl.y)};
        vertex.color = colour;
        vertex.tex_coord = {tu, tv};
        return vertex;
    }
    SDL_Vertex At(float u, float v) const {
        return At(u, v, c.u0 + u * (c.u1 - c.u0), c.v0 + v * (c.v1 - c.v0));
    }
};

float Length(Corner a, Corner b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The point where a ray from the centre at `angle` (clockwise from the top) leaves the unit square.
SDL_FPoint SquareEdge(float angle) {
    float dx = std::sin(angle), dy = -std::cos(angle);
    // Scaling the larger component to 0.5 puts the point on the square's outline: straight up
    // gives (0.5, 0), an eighth of a turn gives (1, 0).
    float t = 0.5f / std::max(std::abs(dx), std::abs(dy));
    return {0.5f + dx * t, 0.5f + dy * t};
}

void DrawRadial(SDL_Renderer* renderer, const Frame& f) {
    constexpr float kTurn = 2 * std::numbers::pi_v<float>;
    const DrawCommand& c = f.c;
    float direction = c.radialClockwise ? 1.0f : -1.0f;
    float start = float(c.radialStart) * kTurn / 4;
    float sweep = std::clamp(c.radialFill, 0.0f, 1.0f) * kTurn;
    // The square's corners are where the fan's outline bends.
    std::vector<float> angles = {start};
    // Corners lie at odd eighths of a turn. This is the nearest one at or before the start: for a
    // start of 0, minus an eighth.
    float firstCorner = kTurn / 8 + kTurn / 4 * std::floor((start - kTurn / 8) / (kTurn / 4));
    // The range begins one corner behind and runs past a full turn, so that either direction finds
    // each corner inside the sweep; the test below drops the rest.
    for (int k = -1; k < 6; ++k) {
        float corner = firstCorner + direction * float(k) * kTurn / 4;
        float along = (corner - start) * direction;
        // A corner exactly at the start or the end would add a triangle without area.
        if (along > 0 && along < sweep) angles.push_back(corner);
    }
    // The start stays first; the corners after it must follow the sweep, since neighbours in the
    // list become triangles. A quarter clockwise from the top gives 0, 45 and 90 degrees, hence
    // two triangles.
    std::sort(angles.begin() + 1, angles.end(), [&](float a, float b) { return (a - b) * direction < 0; });
    angles.push_back(start + direction * sweep);
    std::vector<SDL_Vertex> vertices;
    SDL_Vertex centre = f.At(0.5f, 0.5f);
    for (std::size_t i = 1; i < angles.size(); ++i) {
        SDL_FPoint a = SquareEdge(angles[i - 1]), b = SquareEdge(angles[i]);
        vertices.push_back(centre);
        vertices.push_back(f.At(a.x, a.y));
        vertices.push_back(f.At(b.x, b.y));
    }
    SDL_RenderGeometry(renderer, c.texture, vertices.data(), int(vertices.size()), nullptr, 0);
}

void DrawSliced(SDL_Renderer* renderer, const Frame& f) {
    const DrawCommand& c = f.c;
    float width = Length(c.corners[0], c.corners[1]), height = Length(c.corners[0], c.corners[3]);
    // Screen borders shrink together when the picture is smaller than its two borders.
    float bx = std::min(c.slicePixelsX, width / 2), by = std::min(c.slicePixelsY, height / 2);
    float us[4] = {0, bx / width, 1 - bx / width, 1};
    float vs[4] = {0, by / height, 1 - by / height, 1};
    float tus[4] = {c.u0, c.sliceU, 1 - c.sliceU, c.u1};
    float tvs[4] = {c.v0, c.sliceV, 1 - c.sliceV, c.v1};
    const auto& k = c.corners;
    if (k[0].y == k[1].y && k[0].x == k[3].x && k[1].x > k[0].x && k[3].y > k[0].y) {
        // Upright: nine copies on whole pixels, so that neighbouring pieces neither overlap
        // (a darker seam on see-through panels) nor leave a gap.
        int tw = 0, th = 0;
        SDL_QueryTexture(c.texture, nullptr, nullptr, &tw, &th);
        SDL_SetTextureColorMod(c.texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(c.texture, c.a);
        int xs[4], ys[4], sx[4], sy[4];
        for (int i = 0; i < 4; ++i) {
            xs[i] = int(std::lround(k[0].x + us[i] * width));
            ys[i] = int(std::lround(k[0].y + vs[i] * height));
            sx[i] = int(std::lround(tus[i] * float(tw)));
            sy[i] = int(std::lround(tvs[i] * float(th)));
        }
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                SDL_Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
                SDL_Rect dst{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
                // A border share of 0 can leave the outer pieces without width or height, and
                // those are skipped.
                if (src.w > 0 && src.h > 0 && dst.w > 0 && dst.h > 0)
                    SDL_RenderCopy(renderer, c.texture, &src, &dst);
            }
        }
        return;
    }
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            vertices.push_back(f.At(us[col], vs[row], tus[col], tvs[row]));
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            int i = row * 4 + col;
            // Two triangles per cell: in a grid four points wide, i + 1 is to the right and i + 4
            // below.
            for (int k : {i, i + 1, i + 5, i, i + 5, i + 4})
                indices.push_back(k);
        }
    }
    SDL_RenderGeometry(renderer, c.texture, vertices.data(), int(vertices.size()), indices.data(),
                       int(indices.size()));
}

} // namespace

void Draw(SDL_Renderer* renderer, const DrawCommand& c, const SDL_Rect* area) {
    if (c.a == 0 || c.radialFill <= 0) return;
    SDL_Rect clip{c.clipX, c.clipY, c.clipW, c.clipH};
    // SDL keeps the clip rectangle between calls, so each branch sets it anew, the last one to
    // none. With both rectangles given their overlap counts, and without overlap nothing is drawn.
    if (area && c.clipW >= 0) {
        SDL_Rect both{};
        if (!SDL_IntersectRect(&clip, area, &both)) return;
        SDL_RenderSetClipRect(renderer, &both);
    } else if (area || c.clipW >= 0) {
        SDL_RenderSetClipRect(renderer, area ? area : &clip);
    } else {
        SDL_RenderSetClipRect(renderer, nullptr);
    }
    Frame f{c, SDL_Color{c.r, c.g, c.b, c.a}};
    // Tested before slicing, so a partly filled picture is drawn without its nine-slice border.
    if (c.radialFill < 1) return DrawRadial(renderer, f);
    if (c.texture && (c.sliceU > 0 || c.sliceV > 0)) return DrawSliced(renderer, f);
    const auto& k = c.corners;
    bool upright = k[0].y == k[1].y && k[0].x == k[3].x && k[1].x > k[0].x && k[3].y > k[0].y;
    if (upright) { // the common case, and much cheaper for the software renderer than triangles
        SDL_FRect rect{k[0].x, k[0].y, k[1].x - k[0].x, k[3].y - k[0].y};
        if (!c.texture) {
            SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
            SDL_RenderFillRectF(renderer, &rect);
            return;
        }
        // Colour and alpha modulation stay on the texture, which other commands may share, so both
        // are set before the copy.
        SDL_SetTextureColorMod(c.texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(c.texture, c.a);
        int tw = 0, th = 0;
        SDL_QueryTexture(c.texture, nullptr, nullptr, &tw, &th);
        // Texture shares become texels: u0 0.25 and u1 0.75 of a 200-wide texture give x 50 and
        // width 100.
        SDL_Rect source{int(std::lround(c.u0 * float(tw))), int(std::lround(c.v0 * float(th))),
                        int(std::lround((c.u1 - c.u0) * float(tw))),
                        int(std::lround((c.v1 - c.v0) * float(th)))};
        SDL_RenderCopyF(renderer, c.texture, &source, &rect);
        return;
    }
    SDL_Vertex quad[4] = {f.At(0, 0), f.At(1, 0), f.At(1, 1), f.At(0, 1)};
    int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer, c.texture, quad, 4, indices, 6);
}

} // namespace dc::render
