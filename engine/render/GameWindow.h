#pragma once

#include "engine/core/Math.h"
#include "engine/render/AudioOutput.h"
#include "engine/render/SceneDrawer.h"
#include "engine/render/SdlWindow.h"
#include "engine/render/SoundPlayer.h"
#include "engine/ui/PointerInput.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dc {
class GameObject;
class World;
} // namespace dc

namespace dc::render {

// Figures of a windowed run, for the log line at the end.
struct FrameStats {
    std::uint64_t frames = 0;      // frames the world ran with the window
    std::uint64_t drawnFrames = 0; // of those, frames that changed the picture
    double firstFrameMs = -1;      // process start to the first presented frame
    double firstSceneFrameMs = -1; // process start to the first presented frame of a loaded scene
    std::uint64_t naps = 0;        // waits past the frame period while nothing was due
    double cpuMsTotal = 0;         // main-thread CPU time of all frames
    double drawCpuMsTotal = 0;     // of which building and drawing the picture
    double cpuMsPerFrame() const { return frames ? cpuMsTotal / double(frames) : 0; }
};

// The world shown in a window. Opening it adds a persistent object whose
// LateUpdate, every frame the world runs (whoever runs it: Run, or a test
// script waiting), takes the window's events, plays the sounds, draws the
// picture when it changed and keeps to the frame rate. Clicks, drags and the
// wheel go through the engine's pointer input and hit testing, Escape (and a phone's back key) is the
// "Escape" key, minimising the window pauses the application and restoring resumes it. The world's
// ScreenshotHook saves the canvas as a PNG file.
class GameWindow {
public:
    struct Options {
        SdlWindow::Options window;
        std::filesystem::path fontFolder = kDefaultFontFolder;
        int maxFps = 60;
    };

    static std::unique_ptr<GameWindow> Open(World& world, const Options& options, std::string& error);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Runs frames until the window is closed or the application quits.
    void Run();

    // Draws the current picture and saves the canvas part of it.
    bool Screenshot(const std::filesystem::path& file, std::string& error);

    // Called by the presenter object once per world frame.
    void Present();

    const FrameStats& stats() const { return stats_; }
    std::string StatsLine() const;
    SdlWindow& window() { return *window_; }
    SceneDrawer& drawer() { return *drawer_; }
    bool soundAvailable() const { return audio_->available(); }

private:
    explicit GameWindow(World& world) : world_(world), pointer_(world) {}
    void HandleEvents();
    void WaitForNextFrame(bool pictureChanged);
    // Shows the redrawn areas of a software renderer's window pixels.
    void PresentAreas(const std::vector<PixelRect>& areas);
    Vector2 ToCanvas(int windowX, int windowY) const;

    World& world_;
    Options options_;
    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<SceneDrawer> drawer_;
    std::unique_ptr<AudioOutput> audio_;
    std::unique_ptr<SoundPlayer> sounds_;
    GameObject* presenter_ = nullptr;
    PointerInput pointer_;
    bool closed_ = false;
    bool minimised_ = false;
    bool forceDraw_ = true;
    std::chrono::steady_clock::time_point nextFrame_{};
    FrameStats stats_;
};

} // namespace dc::render
