#pragma once

#include "engine/core/RectTransform.h"
#include "engine/render/Letterbox.h"

#include <filesystem>
#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Renderer;

namespace dc::render {

// The game's one window and its SDL renderer. The window is resizable; the
// canvas keeps its portrait shape inside it (see Letterbox).
class SdlWindow {
public:
    struct Options {
        std::string title = "Dice Court";
        int width = 540; // a phone-shaped window that fits a laptop screen
        int height = 960;
        // Force SDL's software renderer; it is also taken when the only OpenGL is a software
        // rasteriser (see RendererChoice).
        bool software = false;
        bool vsync = true;
    };

    // Opens the window, or returns nullptr with the reason in `error`.
    static std::unique_ptr<SdlWindow> Open(const Options& options, std::string& error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    // The renderer drawing into the window's own pixels: what was drawn stays until drawn over.
    bool software() const { return software_; }
    // The renderer's name and why it was chosen, for the log.
    const std::string& rendererChoice() const { return choice_; }
    // The descriptor the window system's events arrive on (X11's connection), or -1 when the
    // video driver offers none: a loop with nothing to do may sleep on it.
    int eventsFd() const { return eventsFd_; }

    // Output size in pixels (differs from the window size on high-density screens).
    int pixelWidth() const;
    int pixelHeight() const;
    Letterbox letterbox() const;
    // Window coordinates (mouse) to output pixels.
    float pixelsPerWindowUnit() const;

    // Saves the canvas area of what has been drawn since the last present as a
    // PNG file; call after drawing and before presenting.
    bool SaveCanvasPng(const std::filesystem::path& file, std::string& error) const;

private:
    SdlWindow() = default;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool software_ = false;
    std::string choice_;
    int eventsFd_ = -1;
};

} // namespace dc::render
