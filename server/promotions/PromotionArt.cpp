/*
 * Draws the promotion pictures out of filled rectangles and discs. The two animations depend on
 * the frame number alone and start by covering the whole canvas, so they keep nothing between
 * calls and can share one canvas. The banners return a new canvas each. Measures are mostly
 * fractions of the canvas's size.
 */
#include "server/promotions/PromotionArt.h"

#include <array>
#include <cmath>

namespace dc::promotions {

namespace {

constexpr std::array<std::uint32_t, 4> kSeatColours = {0xE53935, 0x43A047, 0xFDD835, 0x1E88E5};

// `pips` must be 1 to 6, as it picks the table row unchecked. With size 60 the step is 15, so pips
// sit 15, 30 or 45 pixels from the left and top edges, with radius 6.
void DieFace(Canvas& canvas, int left, int top, int size, int pips) {
    canvas.Fill(left, top, size, size, 0xFAFAFA);
    // Pip places on a 3 x 3 grid, for 1 to 6.
    static constexpr std::array<std::array<int, 9>, 6> kPips = {{
        {0, 0, 0, 0, 1, 0, 0, 0, 0},
        {1, 0, 0, 0, 0, 0, 0, 0, 1},
        {1, 0, 0, 0, 1, 0, 0, 0, 1},
        {1, 0, 1, 0, 0, 0, 1, 0, 1},
        {1, 0, 1, 0, 1, 0, 1, 0, 1},
        {1, 0, 1, 1, 0, 1, 1, 0, 1},
    }};
    int step = size / 4;
    for (int cell = 0; cell < 9; ++cell) {
        if (kPips[pips - 1][cell]) {
            canvas.Disc(left + step * (1 + cell % 3), top + step * (1 + cell / 3), size / 10, 0x212121);
        }
    }
}

} // namespace

void PaintDiceRoll(int frame, Canvas& canvas) {
    canvas.Fill(0, 0, canvas.width, canvas.height, 0x2B1B4F);
    // At height 120 a square is 20 and the offset runs from 0 to 78. It wraps after four squares,
    // exactly one round of the colours, so the jump back is not seen. The height must be at least
    // 6, since `square` is a divisor.
    int square = canvas.height / 6;
    int offset = (frame * 2) % (square * 4);
    // Starting four squares to the left leaves no gap at the edge when the lower row moves right
    // and the upper one left.
    for (int x = -square * 4; x < canvas.width + square * 4; x += square) {
        int colour = ((x + square * 4) / square) % 4;
        canvas.Fill(x + offset, canvas.height - square, square - 2, square - 2, kSeatColours[colour]);
        canvas.Fill(x - offset + square * 4, 2, square - 2, square - 2, kSeatColours[3 - colour]);
    }
    int size = canvas.height / 2;
    int travel = canvas.width - size;
    // Runs from 0 to 2 in 120 frames: out during the first half, back during the second. Frame 90
    // gives 1.5, so the die is halfway back.
    double phase = std::fmod(frame / 60.0, 2.0);
    int left = static_cast<int>(travel * (phase < 1 ? phase : 2 - phase));
    int bounce = static_cast<int>(std::abs(std::sin(frame * 0.21)) * square);
    DieFace(canvas, left, (canvas.height - size) / 2 - bounce + square / 2, size, 1 + (frame / 15) % 6);
}

void PaintPawnRace(int frame, Canvas& canvas) {
    canvas.Fill(0, 0, canvas.width, canvas.height, 0x1B4332);
    int lane = canvas.height / 4;
    for (int i = 0; i < 4; ++i) {
        int top = i * lane;
        canvas.Fill(0, top + lane - 2, canvas.width, 2, 0x95D5B2);
        // Starts left of the canvas so that a dash can slide in; the pattern repeats every 8
        // frames.
        for (int x = (frame * 3) % 24 - 24; x < canvas.width; x += 24)
            canvas.Fill(x, top + lane / 2 - 1, 10, 2, 0x2D6A4F);
        // Gives the lanes the speeds 2, 5, 4 and 3.
        int speed = 2 + (i * 3) % 4;
        int radius = lane / 2 - 4;
        // The path is longer than the canvas by the disc's diameter, so a pawn leaves completely
        // before it comes in again on the left.
        int x = (frame * speed) % (canvas.width + 2 * radius) - radius;
        canvas.Disc(x, top + lane / 2, radius, kSeatColours[i]);
        canvas.Disc(x, top + lane / 2, radius / 3, 0xFFFFFF);
    }
}

Canvas BoardBanner(int width, int height) {
    Canvas canvas(width, height);
    canvas.Fill(0, 0, width, height, 0xFFF8E1);
    int cell = height / 5;
    for (int i = 0; i < 4; ++i) {
        // Each quarter gets a coloured panel with a white cross of two bars at its centre, left +
        // width / 8.
        int left = i * width / 4;
        canvas.Fill(left + cell / 2, cell / 2, width / 4 - cell, height - cell, kSeatColours[i]);
        canvas.Fill(left + width / 8 - cell, height / 2 - cell / 2, cell * 2, cell, 0xFFFFFF);
        canvas.Fill(left + width / 8 - cell / 2, height / 2 - cell, cell, cell * 2, 0xFFFFFF);
    }
    return canvas;
}

Canvas GemBanner(int width, int height) {
    Canvas canvas(width, height);
    canvas.Fill(0, 0, width, height, 0x10002B);
    int size = height / 3;
    for (int i = 0; i < 6; ++i) {
        // The odd twelfths are the middles of six equal parts: 32, 96, 160 and so on for width
        // 384.
        int centre = (2 * i + 1) * width / 12;
        // A diamond drawn row by row: widest in the middle.
        for (int dy = -size; dy <= size; ++dy) {
            int half = size - std::abs(dy);
            canvas.Fill(centre - half, height / 2 + dy, 2 * half + 1, 1, dy < 0 ? 0x7B2CBF : 0xC77DFF);
        }
    }
    return canvas;
}

} // namespace dc::promotions
