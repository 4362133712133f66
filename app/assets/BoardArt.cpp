/*
 * Paints the whole game board in layers: frame and back, yards, track, home stretches and last the
 * centre. PaintBoard gives PaintInBands a function that issues the complete drawing for the pixmap
 * it receives. BoardPainter converts positions measured in cells into pixels of the full picture,
 * so the layout does not depend on the size asked for. Later shapes cover earlier ones, so the
 * order of the calls matters.
 */
#include "app/assets/Art.h"
#include "app/assets/BoardGeometry.h"

#include <numbers>

namespace dc::assets {
namespace {

constexpr Rgba kBoardBack = FromBytes(246, 242, 232);
constexpr Rgba kGridLine = FromBytes(196, 188, 172);
constexpr Rgba kCell = FromBytes(255, 255, 255);
constexpr Rgba kStar = FromBytes(150, 150, 160);
constexpr Rgba kFrame = FromBytes(92, 62, 38);

struct BoardPainter {
    Pixmap& pm;
    float unit; // pixels per cell

    // Cell positions may be fractional and y grows downwards: with a unit of 40 the middle {7.5,
    // 7.5} lands on pixel (300, 300).
    Point Px(Point cell) const { return {cell.x * unit, cell.y * unit}; }

    // One square of the track or a home stretch, centred on `cell`.
    void Square(Point cell, Rgba colour) const {
        Point c = Px(cell);
        float h = unit * 0.5f;
        // The full cell is filled in the line colour first and the smaller box leaves a rim of
        // 0.04 unit, so two neighbouring squares show a line of 0.08 unit between them.
        FillBox(pm, c, h, h, 0, kGridLine);
        FillBox(pm, c, h - unit * 0.04f, h - unit * 0.04f, unit * 0.1f,
                VerticalGradient{c.y - h, c.y + h, Lighter(colour, 0.12f), colour});
    }

    void Star(Point cell, Rgba colour) const {
        auto star = StarPolygon(Px(cell), unit * 0.36f, unit * 0.16f, 5, 0);
        FillPolygon(pm, star, colour);
    }

    // A start square: the slot colour with a white arrow in the walking direction.
    void StartMarker(int t) const {
        Point here = Px(TrackSquare(t));
        Point next = Px(TrackSquare(t + 1));
        float dx = next.x - here.x, dy = next.y - here.y;
        float len = std::hypot(dx, dy);
        // Scaled to length 1, so the arrow's size does not depend on the distance to the next
        // square; the two squares must differ, or len is zero.
        dx /= len;
        dy /= len;
        float s = unit * 0.28f;
        // (-dy, dx) is the walking direction turned by a quarter. Walking up the picture (dx 0, dy
        // -1) with a unit of 100, s is 28: the tip lies 28 above the centre, the two barbs 28 to
        // either side and 16.8 below, the notch 2.8 below.
        Point tip{here.x + dx * s, here.y + dy * s};
        Point left{here.x - dx * s * 0.6f - dy * s, here.y - dy * s * 0.6f + dx * s};
        Point right{here.x - dx * s * 0.6f + dy * s, here.y - dy * s * 0.6f - dx * s};
        Point notch{here.x - dx * s * 0.1f, here.y - dy * s * 0.1f};
        std::array<Point, 4> arrow = {tip, left, notch, right};
        FillPolygon(pm, arrow, Rgba{1, 1, 1, 0.95f});
    }

    void Yard(int slot) const {
        Rgba colour = kSlotColours[std::size_t(slot)];
        // The yard's 6 x 6 corner: slot 0 sits at columns 0..5, rows 9..14, and the others turn with it.
        Point centre = Px(YardCentre(slot));
        float h = unit * 2.82f; // leaves the board's frame showing around the yard
        FillBox(pm, centre, h, h, unit * 0.35f,
                VerticalGradient{centre.y - h, centre.y + h, Lighter(colour, 0.18f), Darker(colour, 0.08f)});
        // Drawn before the white panel, which then covers all but the shadow's edge.
        SoftShadowBox(centre, unit * 2.05f);
        FillBox(pm, centre, unit * 2.05f, unit * 2.05f, unit * 0.45f, kCell);
        for (int pawn = 0; pawn < 4; ++pawn) {
            Point spot = Px(YardSpot(slot, pawn));
            FillCircle(pm, spot, unit * 0.72f, Darker(colour, 0.15f));
            FillCircle(pm, spot, unit * 0.62f,
                       RadialGradient{spot, unit * 0.62f, Lighter(colour, 0.35f), colour});
            FillCircle(pm, spot, unit * 0.3f, WithAlpha(Lighter(colour, 0.6f), 0.7f));
        }
    }

    // Relies on spots 0 and 3 lying opposite each other across the yard, so that their midpoint is
    // its centre.
    Point YardCentre(int slot) const {
        Point a = YardSpot(slot, 0), d = YardSpot(slot, 3);
        return {(a.x + d.x) / 2, (a.y + d.y) / 2};
    }

    void SoftShadowBox(Point c, float half) const {
        for (int i = 3; i >= 1; --i) {
            // Growing and moving down by the same amount keeps the top edge in place. The largest
            // box (i = 3, grow 0.18 unit) reaches 0.18 unit out at the sides and 0.36 below; the
            // overlap of the three makes the shadow darker towards the panel.
            float grow = unit * 0.06f * float(i);
            FillBox(pm, {c.x, c.y + grow}, half + grow, half + grow, unit * 0.5f + grow,
                    Rgba{0, 0, 0, 0.06f});
        }
    }

    // The centre: one triangle per slot, pointing at the middle, touching the slot's home stretch.
    void Centre() const {
        Point mid = Px({7.5f, 7.5f});
        std::array<Point, 4> corners = {Px({6, 9}), Px({6, 6}), Px({9, 6}), Px({9, 9})};
        for (int slot = 0; slot < 4; ++slot) {
            // Slot 0's home stretch comes up the bottom arm, so its triangle has the bottom edge.
            Point a = corners[std::size_t(slot)];
            // Adding 3 modulo 4 steps back one corner without going negative: slot 0 joins corners
            // 0 and 3, the bottom edge, and slot 1 joins corners 1 and 0, the left edge.
            Point b = corners[std::size_t((slot + 3) % 4)];
            std::array<Point, 3> tri = {a, b, mid};
            Rgba colour = kSlotColours[std::size_t(slot)];
            Point home = Px(HomeSquare(slot));
            FillPolygon(pm, tri,
                        RadialGradient{home, unit * 1.4f, Lighter(colour, 0.2f), Darker(colour, 0.05f)});
        }
        // Drawn over the triangles to cover the seams between them; the disc then hides where the
        // lines meet.
        for (Point c : corners)
            StrokeSegment(pm, c, mid, unit * 0.06f, kCell);
        FillCircle(pm, mid, unit * 0.42f, kCell);
        auto star = StarPolygon(mid, unit * 0.34f, unit * 0.15f, 5, 0);
        FillPolygon(pm, star, FromBytes(255, 200, 40));
    }
};

void PaintBoardBand(Pixmap& pm, int size) {
    BoardPainter painter{pm, float(size) / kBoardCells};
    float u = painter.unit;
    float half = float(size) / 2;
    FillBox(pm, {half, half}, half, half, u * 0.4f, kFrame);
    FillBox(pm, {half, half}, half - u * 0.12f, half - u * 0.12f, u * 0.32f, kBoardBack);

    for (int slot = 0; slot < 4; ++slot)
        painter.Yard(slot);
    for (int t = 0; t < kTrackSquares; ++t) {
        // Negative for a square that starts no slot. The square itself goes first, as it would
        // cover the arrow or star.
        int owner = StartSquareSlot(t);
        painter.Square(TrackSquare(t), owner >= 0 ? kSlotColours[std::size_t(owner)] : kCell);
        if (owner >= 0) painter.StartMarker(t);
        if (IsStarSquare(t)) painter.Star(TrackSquare(t), kStar);
    }
    for (int slot = 0; slot < 4; ++slot) {
        for (int i = 0; i < kHomeStretchSquares; ++i)
            painter.Square(HomeStretchSquare(slot, i), kSlotColours[std::size_t(slot)]);
    }
    painter.Centre();
}

} // namespace

Pixmap PaintBoard(int size) {
    // The scale must come from the whole picture, so size is captured instead of being read from
    // pm.
    return PaintInBands(size, size, [size](Pixmap& pm) { PaintBoardBand(pm, size); });
}

} // namespace dc::assets
