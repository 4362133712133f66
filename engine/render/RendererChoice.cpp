#include "engine/render/RendererChoice.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

namespace dc::render {
namespace {

// The GL_RENDERER string of a throwaway context, or "" when there is no OpenGL.
std::string OpenGlRendererName() {
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return "";
    std::string name;
    if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
        constexpr unsigned kGlRenderer = 0x1F01;
        using GetString = const unsigned char*(SDLCALL*)(unsigned);
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        if (const unsigned char* text = getString ? getString(kGlRenderer) : nullptr)
            name = reinterpret_cast<const char*>(text);
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe); // the last OpenGL window: SDL unloads the library again
    return name;
}

// A GPU the OpenGL drivers could use: a DRM device, NVIDIA's own nodes, or WSL's GPU.
bool HasGraphicsDevice() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("render", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return std::filesystem::exists("/dev/nvidia0", ec) || std::filesystem::exists("/dev/dxg", ec);
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

bool IsSoftwareRasteriser(const std::string& glRenderer) {
    static constexpr std::array<const char*, 6> kSoftware = {
        "llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "gdi generic"};
    const std::string name = Lower(glRenderer);
    return std::any_of(kSoftware.begin(), kSoftware.end(),
                       [&](const char* known) { return name.find(known) != std::string::npos; });
}

RendererChoice ChooseRenderer(bool forced, const char* driverHint) {
    if (forced) return {true, "asked for"};
    if (driverHint && *driverHint) {
        const bool software = SDL_strcasecmp(driverHint, "software") == 0;
        return {software, std::string("SDL_RENDER_DRIVER=") + driverHint};
    }
    // Without a GPU, OpenGL can only be a software rasteriser; asking it would load one.
    if (!HasGraphicsDevice()) return {true, "no graphics device, so OpenGL would be a software rasteriser"};
    const std::string gl = OpenGlRendererName();
    if (gl.empty()) return {true, "no OpenGL"};
    if (IsSoftwareRasteriser(gl)) return {true, "the only OpenGL is " + gl + ", a software rasteriser"};
    return {false, "OpenGL on " + gl};
}

} // namespace dc::render
