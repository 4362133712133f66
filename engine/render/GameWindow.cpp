/*
 * Shows a World in an SDL window and works from within the world's own frame. Open creates the
 * window, the drawer and the sound, then a persistent object whose LateUpdate calls Present; Run
 * does nothing but tick the world. Present takes the events, updates the sounds, draws if needed
 * and waits for the next frame. Events leave their marks in closed_, minimised_ and forceDraw_,
 * which Run and the rest of Present read. The world must outlive the window, whose destructor
 * still uses it.
 */
#include "engine/render/GameWindow.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/ScreenshotHook.h"
#include "engine/core/World.h"
#include "engine/ui/InputField.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <thread>

namespace dc::render {
namespace {

// Taken during static initialisation, before main: the start of the process
// as far as first-frame timing is concerned.
const auto kProcessStart = std::chrono::steady_clock::now();

// CPU time of the calling thread alone: sleeping and work on other threads do not count. Both
// readings of a difference must come from the same thread.
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Its object belongs to the world and can outlast the window, so the destructor of GameWindow
// clears the pointer.
class WindowPresenter : public Component {
public:
    GameWindow* window = nullptr;
    void LateUpdate() override {
        if (window) window->Present();
    }
};

InputField* FocusedField(World& world) {
    InputField* focused = nullptr;
    world.ForEachObject([&](GameObject& object) {
        if (focused) return false;
        if (auto* field = object.GetComponent<InputField>();
            field && field->focused() && field->IsInteractable())
            focused = field;
        return true;
    });
    return focused;
}

} // namespace

std::unique_ptr<GameWindow> GameWindow::Open(World& world, const Options& options, std::string& error) {
    std::unique_ptr<GameWindow> gw(new GameWindow(world));
    gw->options_ = options;
    gw->window_ = SdlWindow::Open(options.window, error);
    // The destructor runs on this half-built object, which is why it checks presenter_.
    if (!gw->window_) return nullptr;
    // The drawer is given the window's renderer and the sound player the audio output. Members are
    // destroyed in reverse order of declaration, so the users go first.
    gw->drawer_ = std::make_unique<SceneDrawer>(gw->window_->renderer(), options.fontFolder);
    world.log().Info("Renderer: " + gw->window_->rendererChoice());
    if (!gw->drawer_->texts().fontsLoaded())
        world.log().Warning("No font in " + options.fontFolder.string() + ": texts are not drawn");
    gw->audio_ = std::make_unique<AudioOutput>([&world](const std::string& line) { world.log().Info(line); });
    gw->sounds_ = std::make_unique<SoundPlayer>(*gw->audio_);

    World::Scope scope(world);
    GameObject& presenter = GameObject::Create("GameWindow");
    presenter.DontDestroyOnLoad();
    // A raw pointer is enough: moving the unique_ptr to the caller leaves the window's address as
    // it is.
    presenter.AddComponent<WindowPresenter>().window = gw.get();
    gw->presenter_ = &presenter;
    GameWindow* self = gw.get();
    world.singleton<ScreenshotHook>().take = [self](const std::filesystem::path& file, std::string& why) {
        return self->Screenshot(file, why);
    };
    return gw;
}

GameWindow::~GameWindow() {
    if (presenter_) {
        if (auto* p = presenter_->GetComponent<WindowPresenter>()) p->window = nullptr;
    }
    // The hook captured a raw pointer to this window and must not be called after it.
    world_.singleton<ScreenshotHook>().take = nullptr;
    world_.log().Info(StatsLine());
}

void GameWindow::Run() {
    // closed_ changes inside tick, through Present, so the frame that takes the quit event still
    // runs to its end.
    while (!closed_ && !world_.application().quitRequested())
        world_.tick();
}

Vector2 GameWindow::ToCanvas(int windowX, int windowY) const {
    // SDL reports the mouse in window units, the letterbox counts in output pixels: at a density
    // of 2, window x 75 is pixel 150 before the letterbox is taken off.
    float density = window_->pixelsPerWindowUnit();
    Letterbox box = window_->letterbox();
    return {box.ToCanvasX(float(windowX) * density), box.ToCanvasY(float(windowY) * density)};
}

void GameWindow::HandleEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) {
                // Minimising can bring both events, so minimised_ makes sure the pause is passed
                // on once.
                if (!minimised_) world_.application().SetPaused(true);
                minimised_ = true;
            } else if (e.window.event == SDL_WINDOWEVENT_RESTORED ||
                       e.window.event == SDL_WINDOWEVENT_SHOWN) {
                if (minimised_) world_.application().SetPaused(false);
                minimised_ = false;
                // The window's pixels may be lost by now though the command list is the same, so a
                // full draw is asked for.
                forceDraw_ = true;
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                forceDraw_ = true;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            world_.application().SetPaused(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            world_.application().SetPaused(false);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // A click is a press and a release on the same element, as on a phone.
            if (e.button.button == SDL_BUTTON_LEFT) pointer_.Down(ToCanvas(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.state & SDL_BUTTON_LMASK) pointer_.Move(ToCanvas(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) pointer_.Up(ToCanvas(e.button.x, e.button.y));
            break;
        case SDL_MOUSEWHEEL: {
            // Natural scrolling flips the numbers; the content still moves the way the fingers do.
            const float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
            pointer_.Wheel(ToCanvas(e.wheel.mouseX, e.wheel.mouseY),
                           {sign * e.wheel.preciseX, sign * e.wheel.preciseY});
            break;
        }
        case SDL_KEYDOWN:
            // Escape is tested first and so works while a field has the focus. Characters arrive
            // as SDL_TEXTINPUT; here a field gets just the editing keys.
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
                world_.input().PressKey("Escape");
            } else if (InputField* field = FocusedField(world_)) {
                if (e.key.keysym.sym == SDLK_BACKSPACE) field->Backspace();
                if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) field->EndEdit();
            }
            break;
        case SDL_TEXTINPUT:
            if (InputField* field = FocusedField(world_)) field->Append(e.text.text);
            break;
        default:
            break;
        }
    }
}

void GameWindow::Present() {
    double cpuStart = ThreadCpuMs();
    // Events come first, so a minimise or a request for a full draw takes effect in this same
    // frame.
    HandleEvents();
    sounds_->Update(world_);
    ++stats_.frames;
    bool pictureChanged = false;
    if (!minimised_) {
        double drawStart = ThreadCpuMs();
        // Called even when a draw is forced, so that Draw works from the current world.
        bool changed = drawer_->Prepare(world_, window_->letterbox());
        pictureChanged = changed || forceDraw_;
        if (pictureChanged) {
            // The software renderer keeps its pixels between frames, so the changed areas are
            // enough. Elsewhere the buffer is undefined after SDL_RenderPresent, and everything is
            // drawn again.
            if (window_->software() && !forceDraw_)
                PresentAreas(drawer_->DrawChanged());
            else {
                drawer_->Draw();
                SDL_RenderPresent(window_->renderer());
            }
            forceDraw_ = false;
            ++stats_.drawnFrames;
            double sinceStart =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProcessStart)
                    .count();
            // A negative value means not reached yet; each of the two figures is written once.
            if (stats_.firstFrameMs < 0) stats_.firstFrameMs = sinceStart;
            if (stats_.firstSceneFrameMs < 0 && !world_.scenes().activeSceneName().empty())
                stats_.firstSceneFrameMs = sinceStart;
        }
        stats_.drawCpuMsTotal += ThreadCpuMs() - drawStart;
    }
    stats_.cpuMsTotal += ThreadCpuMs() - cpuStart;
    WaitForNextFrame(pictureChanged);
}

// Keeps to the frame rate while the picture moves or something is due every frame. Otherwise,
// on a real clock, sleeps until the world's next due frame, an input event, a watched socket or
// a post from another thread; the nap is bounded, for Updates that poll without saying so.
void GameWindow::WaitForNextFrame(bool pictureChanged) {
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    // 60 frames a second give 16666 microseconds, a minimised window 100 milliseconds; the lower
    // bound of 1 keeps a limit of 0 from dividing by zero.
    const auto period = std::chrono::microseconds(1'000'000 / std::max(1, minimised_ ? 10 : options_.maxFps));
    if (nextFrame_ < now - period) nextFrame_ = now; // fell behind: do not try to catch up
    nextFrame_ += period;
    double idle = 0;
    // With idle left at 0, wakeAt is now, which is not later than nextFrame_, so the branch below
    // does a plain frame wait.
    if (!pictureChanged && !world_.clock().isVirtual())
        idle = std::min(world_.clock().RealSecondsFor(world_.nextFrameDelay()), kLongestNapSeconds);
    const auto wakeAt =
        now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(idle));
    // At 60 frames a second, something due in 10 ms just waits out the frame, while 200 ms becomes
    // a nap.
    if (wakeAt <= nextFrame_) {
        if (nextFrame_ > now) std::this_thread::sleep_until(nextFrame_);
        return;
    }
    // Events already read from the window system are not signalled on its descriptor.
    SDL_PumpEvents();
    // Returning without any sleep lets the next frame handle them at once.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    const int eventsFd = window_->eventsFd();
    // A driver without a descriptor is looked at once a frame period.
    const auto until = eventsFd >= 0 ? wakeAt : nextFrame_;
    world_.wakeups().Wait(std::chrono::duration<double>(until - now).count(), eventsFd);
    ++stats_.naps;
    // Woken early, the frame still keeps to the frame rate.
    std::this_thread::sleep_until(nextFrame_);
}

void GameWindow::PresentAreas(const std::vector<PixelRect>& areas) {
    // SDL batches its drawing; without the flush the surface could be shown before the pending
    // calls reach it.
    SDL_RenderFlush(window_->renderer());
    const PixelRect screen{0, 0, window_->pixelWidth(), window_->pixelHeight()};
    std::vector<SDL_Rect> rects;
    // Widened bounds can reach off the screen: x -2 to 12 is cut to 0 to 12.
    for (const PixelRect& area : areas)
        if (PixelRect r = Intersect(area, screen); !r.empty())
            rects.push_back({r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_->window(), rects.data(), int(rects.size()));
}

bool GameWindow::Screenshot(const std::filesystem::path& file, std::string& error) {
    drawer_->Prepare(world_, window_->letterbox());
    drawer_->Draw();
    // Saved before presenting, since the renderer's pixels are undefined afterwards.
    bool ok = window_->SaveCanvasPng(file, error);
    SDL_RenderPresent(window_->renderer());
    return ok;
}

std::string GameWindow::StatsLine() const {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    char line[256];
    // Linux reports ru_maxrss in kilobytes, hence the division by 1024. Times still at -1 are
    // printed as they stand.
    std::snprintf(line, sizeof line,
                  "Window: %llu frames, %llu drawn, %llu after a nap; first frame %.0f ms after start, first "
                  "scene frame %.0f ms; "
                  "%.2f ms CPU per frame "
                  "(%.2f ms drawing); peak memory %.1f MB",
                  static_cast<unsigned long long>(stats_.frames),
                  static_cast<unsigned long long>(stats_.drawnFrames),
                  static_cast<unsigned long long>(stats_.naps), stats_.firstFrameMs, stats_.firstSceneFrameMs,
                  stats_.cpuMsPerFrame(), stats_.frames ? stats_.drawCpuMsTotal / double(stats_.frames) : 0.0,
                  double(usage.ru_maxrss) / 1024);
    return line;
}

} // namespace dc::render
