/*
 * Derives the uniform scale and the two centring offsets: a 720 x 1280 canvas in a 1440 x 1280
 * window gets scale 1 and offsetX 360.
 */
#include "engine/render/Letterbox.h"

#include <algorithm>

namespace dc::render {

Letterbox Letterbox::Fit(float canvasWidth, float canvasHeight, float windowWidth, float windowHeight) {
    Letterbox box;
    // The untouched box keeps scale 1, so dividing by it stays defined.
    if (canvasWidth <= 0 || canvasHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return box;
    box.scale = std::min(windowWidth / canvasWidth, windowHeight / canvasHeight);
    box.offsetX = (windowWidth - canvasWidth * box.scale) / 2;
    box.offsetY = (windowHeight - canvasHeight * box.scale) / 2;
    return box;
}

} // namespace dc::render
