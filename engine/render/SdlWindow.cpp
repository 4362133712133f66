/*
 * Brings up SDL video, a window and a renderer, in that order, and answers questions about their
 * size. A failed step puts SDL's message in the error string and returns null, and the half-built
 * object's destructor undoes the steps already taken. Sizes are asked of SDL on each call, so a
 * resized window needs no notification here. The letterbox builds on the pixel size, and the PNG
 * capture builds on the letterbox.
 */
#include "engine/render/SdlWindow.h"

#include "engine/render/RendererChoice.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_syswm.h>
#include <cmath>

namespace dc::render {

std::unique_ptr<SdlWindow> SdlWindow::Open(const Options& options, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // Created only after the subsystems started, so the SDL_QuitSubSystem in the destructor pairs
    // with a successful start on every later return.
    std::unique_ptr<SdlWindow> w(new SdlWindow);
    // SDL reads this hint when a texture is created, so it has to be set before the caches make
    // their first one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1"); // taps arrive as mouse clicks
    w->window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                         options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->window_) {
        error = SDL_GetError();
        return nullptr;
    }
    // Flags would override SDL_RENDER_DRIVER (an "accelerated" request skips the software
    // renderer), so only the software renderer is asked for by flag.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, options.vsync ? "1" : "0");
    RendererChoice choice = ChooseRenderer(options.software, SDL_GetHint(SDL_HINT_RENDER_DRIVER));
    // The software renderer then presents through the window system directly, instead of
    // through an OpenGL texture (which would load a whole GL driver for nothing).
    if (choice.software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, choice.software ? SDL_RENDERER_SOFTWARE : 0);
    if (!w->renderer_) {
        error = SDL_GetError();
        return nullptr;
    }
    // Zeroed, so that a failed query reads as "not software" with the name "?". The flag comes
    // from the renderer actually made, because with flags 0 SDL may settle on the software one by
    // itself.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(w->renderer_, &info);
    w->software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    w->choice_ = std::string(info.name ? info.name : "?") + " (" + choice.reason + ")";
    SDL_SetRenderDrawBlendMode(w->renderer_, SDL_BLENDMODE_BLEND);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo system;
    // SDL checks the version in the struct before filling it, so this must come before the query.
    SDL_VERSION(&system.version);
    if (SDL_GetWindowWMInfo(w->window_, &system) && system.subsystem == SDL_SYSWM_X11)
        w->eventsFd_ = ConnectionNumber(system.info.x11.display);
#endif
    return w;
}

SdlWindow::~SdlWindow() {
    // The renderer belongs to the window and goes first; either may be null after a failed Open.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int SdlWindow::pixelWidth() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int SdlWindow::pixelHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

Letterbox SdlWindow::letterbox() const {
    return Letterbox::Fit(kCanvasWidth, kCanvasHeight, float(pixelWidth()), float(pixelHeight()));
}

// A window 540 units wide with 1080 output pixels gives 2. A width of zero gives 1 instead of a
// division by zero.
float SdlWindow::pixelsPerWindowUnit() const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    return ww > 0 ? float(pixelWidth()) / float(ww) : 1.0f;
}

bool SdlWindow::SaveCanvasPng(const std::filesystem::path& file, std::string& error) const {
    Letterbox box = letterbox();
    // Rounded to whole pixels: a 720 x 1280 canvas in a 1920 x 1080 output has scale 0.84375 and
    // offset 656.25, so the area starts at x 656 and is 608 x 1080 (607.5 rounds up).
    SDL_Rect area{int(std::lround(box.offsetX)), int(std::lround(box.offsetY)),
                  int(std::lround(kCanvasWidth * box.scale)), int(std::lround(kCanvasHeight * box.scale))};
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = SDL_GetError();
        return false;
    }
    bool ok =
        SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch) == 0;
    if (ok) {
        std::error_code ec;
        // The error code is not looked at: if the folder could not be made, saving the PNG fails
        // and reports it.
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
        ok = IMG_SavePNG(surface, file.string().c_str()) == 0;
    }
    if (!ok) error = SDL_GetError();
    SDL_FreeSurface(surface);
    return ok;
}

} // namespace dc::render
