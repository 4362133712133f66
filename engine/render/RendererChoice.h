#pragma once

#include <string>

namespace dc::render {

// Which of SDL's renderers the window uses. OpenGL through a software rasteriser (Mesa's
// llvmpipe under Xvfb, for one) costs far more memory and CPU than SDL's own software renderer
// for the same picture, so the accelerated renderer is only taken on real graphics hardware.
struct RendererChoice {
    bool software = false;
    std::string reason; // for the log: why this renderer
};

// `forced`: the software renderer was asked for. `driverHint`: SDL_RENDER_DRIVER, if set.
// Otherwise: software without a graphics device, else what a hidden window's OpenGL context
// names as its renderer decides.
RendererChoice ChooseRenderer(bool forced, const char* driverHint);

// Names that OpenGL implementations report for their software rasterisers.
bool IsSoftwareRasteriser(const std::string& glRenderer);

} // namespace dc::render
