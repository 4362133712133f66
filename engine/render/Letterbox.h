#pragma once

// Fitting the 720 x 1280 portrait canvas into a window of any size: the
// largest uniform scale that fits, centred, with bars on the two other sides.
namespace dc::render {

struct Letterbox {
    float scale = 1;   // window pixels per canvas unit
    float offsetX = 0; // window pixels left of the canvas
    float offsetY = 0; // window pixels above the canvas

    static Letterbox Fit(float canvasWidth, float canvasHeight, float windowWidth, float windowHeight);

    // Window pixels to canvas units (origin at the canvas's top-left, y down).
    float ToCanvasX(float windowX) const { return (windowX - offsetX) / scale; }
    float ToCanvasY(float windowY) const { return (windowY - offsetY) / scale; }
    float ToWindowX(float canvasX) const { return offsetX + canvasX * scale; }
    float ToWindowY(float canvasY) const { return offsetY + canvasY * scale; }
};

} // namespace dc::render
