/*
 * Turns the world's visible UI objects into a flat list of draw commands and paints that list
 * through SDL. Prepare has to come first: it lays out each object against its parent, fetches
 * textures from the two caches and rebuilds commands_, then reports whether the result differs
 * from what was last painted. Draw paints the whole list, while DrawChanged repaints just the
 * areas where commands_ and drawn_ differ. Both finish in Remember, which makes the painted list
 * and the texture generation the baseline for the next comparison.
 */
#include "engine/render/SceneDrawer.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Affine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace dc::render {
namespace {

// A texture not drawn this long is freed; drawing it again makes it anew.
constexpr auto kUnusedTextureLife = std::chrono::seconds(10);

constexpr SDL_Color kBars{12, 10, 24, 255}; // around the canvas

// An object's frame: its matrix to output pixels (origin at its pivot, y up)
// and its rectangle in those units.
struct Placed {
    Affine toScreen;
    float left, bottom, width, height;
};

// Anchors pick a span of the parent's rectangle as fractions, and sizeDelta is added to that span.
// With a parent of left -50 and width 100, anchors 0 to 1, sizeDelta.x -20 and pivot 0.5, the
// width is 80, pivotX is 0 and the returned left is -40.
Placed PlaceChild(const Placed& parent, const RectTransform& t) {
    float minX = parent.left + t.anchorMin.x * parent.width;
    float minY = parent.bottom + t.anchorMin.y * parent.height;
    float maxX = parent.left + t.anchorMax.x * parent.width;
    float maxY = parent.bottom + t.anchorMax.y * parent.height;
    float width = maxX - minX + t.sizeDelta.x;
    float height = maxY - minY + t.sizeDelta.y;
    float pivotX = minX + (maxX - minX) * t.pivot.x + t.anchoredPosition.x;
    float pivotY = minY + (maxY - minY) * t.pivot.y + t.anchoredPosition.y;
    Affine local = Affine::Translate(pivotX, pivotY) * Affine::RotateDegrees(t.rotationZ) *
                   Affine::Scale(t.localScale.x, t.localScale.y);
    // The rectangle is stored relative to the pivot, so the matrix scales and rotates about that
    // point. localScale stays in the matrix alone; putting it into width and height too would
    // apply it twice.
    return {parent.toScreen * local, -t.pivot.x * width, -t.pivot.y * height, width, height};
}

// The order is top-left, top-right, bottom-right, bottom-left as seen in the object's own y-up
// frame, before any rotation or flip.
std::array<Corner, 4> Corners(const Affine& m, float left, float bottom, float width, float height) {
    float right = left + width, top = bottom + height;
    return {Corner{m.X(left, top), m.Y(left, top)}, Corner{m.X(right, top), m.Y(right, top)},
            Corner{m.X(right, bottom), m.Y(right, bottom)}, Corner{m.X(left, bottom), m.Y(left, bottom)}};
}

// Clamping comes first because a value outside 0 to 1 would not fit the byte: 1.2 gives 255, and
// 0.5 rounds to 128.
std::uint8_t Byte(float v) {
    return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

void SetColour(DrawCommand& c, Color colour) {
    c.r = Byte(colour.r);
    c.g = Byte(colour.g);
    c.b = Byte(colour.b);
    c.a = Byte(colour.a);
}

// Unity's default tint of a button that cannot be pressed.
Color Dimmed(Color c) {
    return {c.r * 0.78f, c.g * 0.78f, c.b * 0.78f, c.a * 0.5f};
}

// Works in three steps whose order matters: shrink the rectangle to the sprite's aspect, cut it
// down by the fill, then turn what is left into corners. The fill is thus a fraction of the
// visible picture, not of the object's full rectangle.
void ImageCommand(DrawCommand& c, const Image& image, const Placed& p, SDL_Texture* texture) {
    float left = p.left, bottom = p.bottom, width = p.width, height = p.height;
    const Sprite* sprite = image.sprite.get();
    if (image.preserveAspect && sprite && sprite->width > 0 && sprite->height > 0 && width > 0 &&
        height > 0) {
        float aspect = float(sprite->width) / float(sprite->height);
        // A square sprite in a 200 x 100 rectangle has aspect 1 against 2, so the width becomes
        // 100 and left moves by 50.
        if (width / height > aspect) {
            float w = height * aspect;
            left += (width - w) / 2;
            width = w;
        } else {
            float h = width / aspect;
            bottom += (height - h) / 2;
            height = h;
        }
    }
    c.texture = texture;
    if (image.type == Image::Type::Filled) {
        float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
        switch (image.fillMethod) {
        case Image::FillMethod::Horizontal:
            // Rectangle and texture range are cut by the same share, so the picture is cropped
            // rather than squeezed. Filling 0.25 of a width of 100 from the right moves left by
            // 75, sets u0 to 0.75 and leaves a width of 25.
            if (image.fillOrigin == 1) { // from the right
                left += width * (1 - fill);
                c.u0 = 1 - fill;
            } else {
                c.u1 = fill;
            }
            width *= fill;
            break;
        case Image::FillMethod::Vertical:
            // Texture v runs downwards while the rectangle's y runs upwards, so keeping the top
            // part lowers v1 and keeping the bottom part raises v0.
            if (image.fillOrigin == 1) { // from the top
                bottom += height * (1 - fill);
                c.v1 = fill;
            } else {
                c.v0 = 1 - fill;
            }
            height *= fill;
            break;
        default: // the radial fills are drawn as the full turn they are most often used as
            c.radialFill = fill;
            // The clamp keeps the table index valid for any fillOrigin. Origins 0 and 2 trade
            // places, 1 and 3 stay as they are.
            c.radialStart = (std::array<int, 4>{2, 1, 0, 3})[std::size_t(std::clamp(image.fillOrigin, 0, 3))];
            c.radialClockwise = image.fillClockwise;
            break;
        }
    }
    c.corners = Corners(p.toScreen, left, bottom, width, height);
    if (image.type == Image::Type::Sliced && sprite && sprite->width > 0 && sprite->height > 0) {
        // One sprite pixel is one canvas unit, as with Unity's default pixels per unit.
        float unitX = std::hypot(p.toScreen.a, p.toScreen.b);
        // Lengths are used instead of single matrix entries because the y axis is flipped and the
        // object may be rotated. With a window scale of 1.5 and an object scale of 2, a border of
        // 10 sprite pixels covers 30 output pixels.
        float unitY = std::hypot(p.toScreen.c, p.toScreen.d);
        c.sliceU = sprite->borderLeft / float(sprite->width);
        c.sliceV = sprite->borderTop / float(sprite->height);
        c.slicePixelsX = sprite->borderLeft * unitX;
        c.slicePixelsY = sprite->borderTop * unitY;
    }
}

TextCache::Align Horizontal(TextAnchor a) {
    switch (a) {
    case TextAnchor::UpperLeft:
    case TextAnchor::MiddleLeft:
    case TextAnchor::LowerLeft:
        return TextCache::Align::Left;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight:
        return TextCache::Align::Right;
    default:
        return TextCache::Align::Center;
    }
}

// 0 top, 1 middle, 2 bottom.
int Vertical(TextAnchor a) {
    switch (a) {
    case TextAnchor::UpperLeft:
    case TextAnchor::UpperCenter:
    case TextAnchor::UpperRight:
        return 0;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight:
        return 2;
    default:
        return 1;
    }
}

} // namespace

// SDL textures belong to the renderer that created them, so both caches get the same one that Draw
// paints with.
SceneDrawer::SceneDrawer(SDL_Renderer* renderer, const std::filesystem::path& fontFolder)
    : renderer_(renderer), textures_(renderer), texts_(renderer, fontFolder) {}

// Paints nothing itself and leaves drawn_ alone, so calling it repeatedly without drawing still
// compares against the last painted list.
bool SceneDrawer::Prepare(World& world, const Letterbox& box) {
    World::Scope scope(world);
    box_ = box;
    commands_.clear();
    // Canvas units (y up, origin bottom-left) to output pixels (y down).
    Placed canvas{Affine{box.scale, 0, 0, -box.scale, box.offsetX, box.offsetY + kCanvasHeight * box.scale},
                  0, 0, kCanvasWidth, kCanvasHeight};
    std::unordered_map<const GameObject*, Placed> placed;
    placed.reserve(512);
    ForEachDrawn(world, [&](GameObject& object, const Rect& clip) {
        const GameObject* parent = object.parent();
        auto parentPlaced = parent ? placed.find(parent) : placed.end();
        // A parent must be visited before its children, since an object whose parent is not in the
        // map is laid out against the whole canvas.
        const Placed& frame = parentPlaced != placed.end() ? parentPlaced->second : canvas;
        const Placed& self = placed.emplace(&object, PlaceChild(frame, object.transform())).first->second;

        DrawCommand c;
        // The clip rectangle is measured from the top with y down, unlike the object frames, hence
        // ToWindowY here. A clip covering the whole canvas leaves the command's clip fields at
        // their defaults.
        if (clip.x > 0 || clip.y > 0 || clip.width < kCanvasWidth || clip.height < kCanvasHeight) {
            c.clipX = int(std::floor(box.ToWindowX(clip.x)));
            c.clipY = int(std::floor(box.ToWindowY(clip.y)));
            c.clipW = int(std::ceil(clip.width * box.scale));
            c.clipH = int(std::ceil(clip.height * box.scale));
        }
        auto* button = object.GetComponent<Button>();
        bool dim = button && !button->interactable;
        // The image is added before the text of the same object, so the text is painted over it.
        // Both start from copies of c and so share its clip.
        if (auto* image = object.GetComponent<Image>(); image && image->isActiveAndEnabled()) {
            DrawCommand ic = c;
            ImageCommand(ic, *image, self, textures_.Get(image->sprite));
            if (image->sprite) ic.textureVersion = image->sprite->version;
            SetColour(ic, dim ? Dimmed(image->color) : image->color);
            commands_.push_back(ic);
        }
        if (auto* text = object.GetComponent<Text>();
            text && text->isActiveAndEnabled() && !text->text.empty()) {
            // Drawn at the window's scale and then scaled with the object, so a
            // text growing in a tween is not drawn again at every size.
            int boxW = int(std::lround(self.width * box.scale));
            int boxH = int(std::lround(self.height * box.scale));
            const TextCache::Rendered* r = texts_.Get(
                text->text, int(std::lround(float(text->fontSize) * box.scale)),
                text->fontStyle == FontStyle::Bold, Horizontal(text->alignment), boxW, boxH, text->bestFit);
            if (r) {
                // The texture is measured in window pixels, but toScreen already contains
                // box.scale, so the size is divided back to canvas units. At scale 1.5 a texture
                // 300 pixels wide becomes 200 units, which the matrix turns into 300 again if the
                // object is not scaled.
                float w = float(r->width) / box.scale, h = float(r->height) / box.scale;
                float left = self.left;
                if (Horizontal(text->alignment) == TextCache::Align::Center) left += (self.width - w) / 2;
                if (Horizontal(text->alignment) == TextCache::Align::Right) left += self.width - w;
                int v = Vertical(text->alignment);
                float bottom = v == 0   ? self.bottom + self.height - h
                               : v == 1 ? self.bottom + (self.height - h) / 2
                                        : self.bottom;
                DrawCommand tc = c;
                tc.texture = r->texture;
                tc.corners = Corners(self.toScreen, left, bottom, w, h);
                SetColour(tc, text->color);
                commands_.push_back(tc);
            }
        }
    });
    texts_.EndFrame();
    // Runs on every 120th call, and before the comparison below, so a generation changed by the
    // collection is noticed in this same call.
    if (++frames_ % 120 == 0) textures_.Collect(kUnusedTextureLife);
    return commands_ != drawn_ || textures_.generation() != drawnGeneration_;
}

void SceneDrawer::Draw() {
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, kBars.r, kBars.g, kBars.b, 255);
    SDL_RenderClear(renderer_);
    for (const DrawCommand& c : commands_)
        render::Draw(renderer_, c);
    SDL_RenderSetClipRect(renderer_, nullptr);
    Remember();
}

// Relies on the target still holding the previously painted picture, because pixels outside the
// returned areas are not touched. After a full repaint the one returned area reaches to the
// largest int, so a caller has to cut it to the real window size.
std::vector<PixelRect> SceneDrawer::DrawChanged() {
    if (textures_.generation() != drawnGeneration_) { // a freed texture's address may be reused
        Draw();
        return {{0, 0, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()}};
    }
    std::vector<PixelRect> areas = Damage(drawn_, commands_);
    for (const PixelRect& area : areas) {
        SDL_Rect clip{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0};
        SDL_RenderSetClipRect(renderer_, &clip);
        SDL_SetRenderDrawColor(renderer_, kBars.r, kBars.g, kBars.b, 255);
        // A filled rectangle is used because SDL_RenderClear would wipe the whole target. Without
        // it, translucent commands would blend over their own earlier pixels.
        SDL_RenderFillRect(renderer_, &clip);
        // Unchanged commands that touch the area are painted again too, in list order, since the
        // fill has just erased them. The clip keeps them from blending a second time outside the
        // area.
        for (const DrawCommand& c : commands_)
            if (!Intersect(Bounds(c), area).empty()) render::Draw(renderer_, c, &clip);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    Remember();
    return areas;
}

// Must run only after painting: drawn_ has to describe what is on the target, or the next
// comparison would miss changes.
void SceneDrawer::Remember() {
    drawn_ = commands_;
    drawnGeneration_ = textures_.generation();
}

} // namespace dc::render
