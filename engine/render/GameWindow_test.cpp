/*
 * Runs a whole GameWindow without a display and checks it from outside. A test builds objects in a
 * world, pushes SDL events or changes a property, and calls world->tick(); within that tick the
 * window's presenter takes the events, draws and plays the sounds. Afterwards the test reads
 * pixels from saved PNG files, click counters, mixer channels or the window's frame statistics.
 * SetUp opens a fresh world and window for each window test, and OpenWorld can replace them with
 * ones on another clock.
 */
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/GameWindow.h"
#include "engine/testing/Driver.h"
#include "engine/ui/Audio.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace dc::render {
namespace {

// A real window on SDL's offscreen video driver (no display needed) showing a
// 360 x 640 window: half the canvas size, so canvas (x, y) is window (x/2, y/2).
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads these when its subsystems start, so they have to be set before the window
        // opens.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Process id and test name keep tests that run at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() /
                 ("dc_window_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        OpenWorld(ClockKind::Virtual);
    }
    // A new world on `clock` in a new window, in place of the last ones.
    void OpenWorld(ClockKind clock) {
        // The window's destructor still uses its world, so the window goes first, here and in
        // TearDown.
        window.reset();
        WorldOptions options;
        options.logToConsole = false;
        options.clock = clock;
        world = std::make_unique<World>(options);
        GameWindow::Options wo;
        wo.window.width = 360;
        wo.window.height = 640;
        // With the software renderer, Present redraws and shows just the changed areas.
        wo.window.software = true;
        wo.window.vsync = false;
        // A frame period of 1 ms, so that the waits hardly slow the tests.
        wo.maxFps = 1000;
        std::string error;
        window = GameWindow::Open(*world, wo, error);
        ASSERT_NE(window, nullptr) << error;
    }
    void TearDown() override {
        window.reset();
        world.reset();
        // After a failure the pictures stay for inspection.
        if (!HasFailure()) std::filesystem::remove_all(folder);
    }

    // A coloured box at canvas rectangle (x, y, w, h), top-left origin.
    GameObject& Box(const char* name, float x, float y, float w, float h, Color colour,
                    GameObject* parent = nullptr) {
        World::Scope scope(*world);
        GameObject& box = GameObject::Create(name, parent);
        auto& t = box.transform();
        // Anchored to the parent's top-left corner. Transforms count y upwards, so a canvas y of
        // 100 becomes -100.
        t.anchorMin = t.anchorMax = {0, 1};
        t.pivot = {0, 1};
        t.anchoredPosition = {x, -y};
        t.sizeDelta = {w, h};
        box.AddComponent<Image>().color = colour;
        return box;
    }

    // Coordinates are on the canvas and are scaled to the picture: 150 on the 720-wide canvas is
    // column 75 of a 360-wide file. A file that does not load fails the test and yields
    // transparent black.
    SDL_Color PixelOfScreenshot(const std::filesystem::path& png, float canvasX, float canvasY) {
        SDL_Surface* loaded = IMG_Load(png.string().c_str());
        EXPECT_NE(loaded, nullptr) << IMG_GetError();
        if (!loaded) return {};
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        int x = int(canvasX * float(rgba->w) / kCanvasWidth),
            y = int(canvasY * float(rgba->h) / kCanvasHeight);
        // Rows can be padded, so the offset uses the pitch instead of width times four.
        auto* px = static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
        SDL_Color c{px[0], px[1], px[2], px[3]};
        SDL_FreeSurface(rgba);
        SDL_FreeSurface(loaded);
        return c;
    }

    // Halving the canvas position fits the 360 x 640 window alone; the wide-window test fills in
    // its own events. Pushed events wait in SDL's queue until the next tick.
    void Mouse(Uint32 type, float canvasX, float canvasY) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = int(canvasX / 2);
        e.button.y = int(canvasY / 2);
        e.button.windowID = SDL_GetWindowID(window->window().window());
        SDL_PushEvent(&e);
    }
    // Queues the notice alone; the window itself is not minimised or restored.
    void WindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = SDL_GetWindowID(window->window().window());
        SDL_PushEvent(&e);
    }

    std::filesystem::path folder;
    std::unique_ptr<World> world;
    std::unique_ptr<GameWindow> window;
};

TEST_F(WindowTest, ScreenshotShowsImagesInDrawingOrderAndRotation) {
    Box("Back", 0, 0, 720, 1280, Color::FromBytes(0, 0, 255));
    Box("Red", 100, 100, 200, 200, Color::FromBytes(255, 0, 0));
    Box("OnTop", 200, 200, 200, 200, Color::FromBytes(0, 255, 0)); // later sibling covers the red corner
    GameObject& turned = Box("Turned", 400, 800, 200, 200, Color::FromBytes(255, 255, 0));
    turned.transform().pivot = {0.5f, 0.5f};
    // With the pivot in the middle, the position names the centre: 400 + 100 and 800 + 100. The
    // box stays where it was and turns about its own centre.
    turned.transform().anchoredPosition = {500, -900};
    turned.transform().rotationZ = 45;
    world->tick();
    Driver driver(*world);
    ASSERT_TRUE(driver.Screenshot(folder / "shot.png")) << driver.error();

    SDL_Color red = PixelOfScreenshot(folder / "shot.png", 150, 150);
    // (250, 250) lies in both the red box, 100 to 300, and the green one, 200 to 400.
    SDL_Color green = PixelOfScreenshot(folder / "shot.png", 250, 250);
    SDL_Color blue = PixelOfScreenshot(folder / "shot.png", 600, 100);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    EXPECT_EQ(green.g, 255);
    EXPECT_EQ(green.r, 0);
    EXPECT_EQ(blue.b, 255);
    // The turned square's corner (410, 810) is background; its diamond tip (500, 770) is yellow.
    EXPECT_EQ(PixelOfScreenshot(folder / "shot.png", 410, 810).b, 255);
    // Half the diagonal is 141, so the tip is near y 759 and this point lies inside it.
    SDL_Color tip = PixelOfScreenshot(folder / "shot.png", 500, 775);
    EXPECT_EQ(tip.r, 255);
    EXPECT_EQ(tip.g, 255);
}

TEST_F(WindowTest, TextIsDrawnInItsRectangle) {
    Box("Back", 0, 0, 720, 1280, Color::black());
    // The box itself is see-through, so any light pixel comes from the text.
    GameObject& label = Box("Label", 0, 500, 720, 200, Color::clear());
    {
        World::Scope scope(*world);
        auto& text = label.AddComponent<Text>();
        text.text = "WWWWWW";
        text.fontSize = 120;
        text.color = Color::white();
    }
    world->tick();
    // Without fonts no text is drawn, and the failure below would point at the wrong cause.
    ASSERT_TRUE(window->drawer().texts().fontsLoaded());
    Driver driver(*world);
    ASSERT_TRUE(driver.Screenshot(folder / "text.png")) << driver.error();
    int lit = 0;
    // 68 samples across the middle of the label, which spans y 500 to 700. How many hit a stroke
    // depends on the font, so the limit is low.
    for (float x = 20; x < 700; x += 10)
        lit += PixelOfScreenshot(folder / "text.png", x, 600).r > 128;
    EXPECT_GT(lit, 10);
    EXPECT_EQ(PixelOfScreenshot(folder / "text.png", 360, 300).r, 0);
}

TEST_F(WindowTest, MouseClicksReachInteractableButtonsOnly) {
    int clicks = 0;
    GameObject& button = Box("Button", 100, 100, 200, 100, Color::white());
    GameObject& other = Box("Other", 100, 400, 200, 100, Color::white());
    {
        World::Scope scope(*world);
        button.AddComponent<Button>().onClick.AddListener([&] { ++clicks; });
        other.AddComponent<Button>();
    }
    world->tick();
    Mouse(SDL_MOUSEBUTTONDOWN, 150, 150);
    Mouse(SDL_MOUSEBUTTONUP, 160, 160);
    world->tick();
    EXPECT_EQ(clicks, 1);

    Mouse(SDL_MOUSEBUTTONDOWN, 150, 150); // pressed here, released on another button: no click
    Mouse(SDL_MOUSEBUTTONUP, 150, 450);
    world->tick();
    EXPECT_EQ(clicks, 1);

    // The listener stays attached, so an unchanged count comes from this flag.
    button.GetComponent<Button>()->interactable = false;
    Mouse(SDL_MOUSEBUTTONDOWN, 150, 150);
    Mouse(SDL_MOUSEBUTTONUP, 150, 150);
    world->tick();
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowTest, TheWheelAndADragScrollAClippedList) {
    Box("Back", 0, 0, 720, 1280, Color::black());
    GameObject& view = Box("View", 100, 100, 400, 400, Color::FromBytes(0, 0, 255));
    int clicks = 0;
    GameObject* content = nullptr;
    {
        World::Scope scope(*world);
        view.AddComponent<RectMask2D>();
        content = &GameObject::Create("Content", &view);
        RectTransform& t = content->transform();
        // The content spans the view's width and hangs from its top edge; a growing anchored y
        // moves it up.
        t.anchorMin = {0, 1};
        t.anchorMax = {1, 1};
        t.pivot = {0.5f, 1};
        auto& layout = content->AddComponent<VerticalLayoutGroup>();
        layout.fitContent = true;
        layout.childControlWidth = true;
        layout.spacing = {0, 100};
        for (int i = 0; i < 6; ++i) { // 100-high red rows 100 apart: 1100 in all
            GameObject& row = Box("Row", 0, 0, 0, 100, Color::FromBytes(255, 0, 0), content);
            row.AddComponent<Button>().onClick.AddListener([&] { ++clicks; });
        }
        // Content of 1100 in a view of 400 leaves 700 to scroll.
        auto& scroll = view.AddComponent<ScrollRect>();
        scroll.content = content;
        scroll.viewport = &view;
    }
    world->tick();
    const auto scrolled = [&] { return content->transform().anchoredPosition.y; };

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = SDL_GetWindowID(window->window().window());
    wheel.wheel.preciseY = -1; // one notch towards the player
    wheel.wheel.mouseX = 150;  // canvas (300, 300)
    wheel.wheel.mouseY = 150;
    SDL_PushEvent(&wheel);
    world->tick();
    EXPECT_FLOAT_EQ(scrolled(), PointerInput::kWheelStep);

    Mouse(SDL_MOUSEBUTTONDOWN, 300, 400);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = wheel.wheel.windowID;
    // HandleEvents passes motion on just while the left button is held.
    motion.motion.state = SDL_BUTTON_LMASK;
    motion.motion.x = 150;
    motion.motion.y = 100; // canvas y 200: 200 up
    SDL_PushEvent(&motion);
    Mouse(SDL_MOUSEBUTTONUP, 300, 200);
    world->tick();
    // The content follows the pointer: from canvas y 400 to 200 adds 200 to the wheel's step.
    EXPECT_FLOAT_EQ(scrolled(), PointerInput::kWheelStep + 200);
    // A drag that began in the list must not press a row, wherever it ends.
    EXPECT_EQ(clicks, 0);

    // Rows are drawn only inside the view: above and below it is the black background.
    Driver driver(*world);
    ASSERT_TRUE(driver.Screenshot(folder / "list.png")) << driver.error();
    // The view covers y 100 to 500, so both points lie outside it.
    for (float y : {60.f, 680.f}) // where rows 1 and 4 would show unclipped
        EXPECT_EQ(PixelOfScreenshot(folder / "list.png", 300, y).r, 0) << y;
}

TEST_F(WindowTest, AWideWindowLetterboxesTheCanvasAndClicksStillLand) {
    int clicks = 0;
    GameObject& button = Box("Button", 100, 100, 200, 100, Color::white());
    {
        World::Scope scope(*world);
        button.AddComponent<Button>().onClick.AddListener([&] { ++clicks; });
    }
    SDL_SetWindowSize(window->window().window(), 1280, 640); // canvas at half size, bars left and right
    world->tick();
    world->tick();
    // The height decides: 640 / 1280 is 0.5, the canvas takes 360 of the 1280 pixels and the bars
    // share the rest, 460 each.
    Letterbox box = window->window().letterbox();
    ASSERT_FLOAT_EQ(box.scale, 0.5f);
    ASSERT_FLOAT_EQ(box.offsetX, 460);
    SDL_Event e{};
    e.button.button = SDL_BUTTON_LEFT;
    e.button.windowID = SDL_GetWindowID(window->window().window());
    e.button.x = 460 + 75; // canvas (150, 150)
    e.button.y = 75;
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        e.type = type;
        SDL_PushEvent(&e);
    }
    world->tick();
    EXPECT_EQ(clicks, 1);
    // Left of the bar's end at 460, this is canvas x -770.
    e.button.x = 75; // on the bar: nothing there
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        e.type = type;
        SDL_PushEvent(&e);
    }
    world->tick();
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowTest, NonInteractableButtonsAreDimmed) {
    Box("Back", 0, 0, 720, 1280, Color::black());
    GameObject& button = Box("Button", 100, 100, 200, 100, Color::white());
    {
        World::Scope scope(*world);
        button.AddComponent<Button>().interactable = false;
    }
    world->tick();
    Driver driver(*world);
    ASSERT_TRUE(driver.Screenshot(folder / "dim.png")) << driver.error();
    SDL_Color c = PixelOfScreenshot(folder / "dim.png", 150, 150);
    // A range, since the exact tint is no concern here: darker than white, brighter than the black
    // behind.
    EXPECT_GT(c.r, 60);
    EXPECT_LT(c.r, 140);
}

class KeyWatcher : public Component {
public:
    int escapes = 0;
    // Adds one for each frame in which the key counts as pressed, so a key held too long would
    // show up as more than 1.
    void Update() override { escapes += world().input().GetKeyDown("Escape"); }
};

TEST_F(WindowTest, EscapeIsTheBackKeyAndMinimisingPauses) {
    KeyWatcher* watcher;
    {
        World::Scope scope(*world);
        watcher = &GameObject::Create("Watcher").AddComponent<KeyWatcher>();
    }
    world->tick();
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    world->tick(); // the window takes the key at the end of this frame
    world->tick(); // and the game sees it during this one
    // A third frame shows that the press is not reported twice.
    world->tick();
    EXPECT_EQ(watcher->escapes, 1);

    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    world->tick();
    EXPECT_TRUE(world->application().isPaused());
    WindowEvent(SDL_WINDOWEVENT_RESTORED);
    world->tick();
    EXPECT_FALSE(world->application().isPaused());
}

TEST_F(WindowTest, AnUnchangedPictureIsNotDrawnAgain) {
    GameObject& box = Box("Box", 0, 0, 100, 100, Color::white());
    world->tick();
    // The first frame is drawn in any case because forceDraw_ starts as true, so the count is
    // taken after it.
    std::uint64_t drawn = window->stats().drawnFrames;
    world->tick();
    world->tick();
    EXPECT_EQ(window->stats().drawnFrames, drawn);
    box.transform().anchoredPosition.x += 10;
    world->tick();
    EXPECT_EQ(window->stats().drawnFrames, drawn + 1);
    EXPECT_GE(window->stats().firstFrameMs, 0);
}

// On the real clock a frame that changed nothing is followed by a sleep until something is due
// (here the offscreen driver, which has no event descriptor, is looked at once a period); a frame
// that changed the picture keeps the frame rate. The virtual clock never sleeps past a period.
TEST_F(WindowTest, OnlyAnUnchangedFrameOnTheRealClockIsFollowedByANap) {
    // The second tick changes nothing, yet a virtual clock leaves the idle time at 0.
    world->tick();
    world->tick();
    EXPECT_EQ(window->stats().naps, 0u);

    // A new window starts its statistics at 0, and objects of the former world are gone, so the
    // box is made afterwards.
    OpenWorld(ClockKind::Real);
    GameObject& box = Box("Box", 0, 0, 100, 100, Color::white());
    world->tick(); // the first picture
    EXPECT_EQ(window->stats().naps, 0u);
    world->tick();
    world->tick();
    // Both frames are unchanged and nothing is due within the 1 ms period, so each one naps.
    EXPECT_EQ(window->stats().naps, 2u);
    box.transform().anchoredPosition.x += 10;
    world->tick();
    EXPECT_EQ(window->stats().naps, 2u);
}

// The software renderer redraws only where the picture changed, over what it drew before; the
// result must be the picture a full redraw gives.
TEST_F(WindowTest, RedrawingTheChangedAreasGivesTheWholePicture) {
    Box("Back", 0, 0, 720, 1280, Color::FromBytes(20, 40, 60));
    GameObject& moving = Box("Moving", 50, 50, 100, 100, Color::FromBytes(255, 0, 0));
    GameObject& tinted = Box("Tinted", 500, 1000, 120, 120, Color::FromBytes(0, 255, 0));
    GameObject& hidden = Box("Hidden", 300, 600, 80, 80, Color::FromBytes(0, 0, 255));
    GameObject& turned = Box("Turned", 400, 300, 150, 150, Color::FromBytes(255, 255, 0));
    // Drawing this box over its old pixels without first restoring what lies beneath would blend
    // it twice and change the result.
    Box("Cover", 80, 80, 60, 60, Color::FromBytes(255, 255, 255, 128)); // half see-through, over "Moving"
    world->tick();
    // Fractions put the edges between pixels, where the widened bounds matter.
    moving.transform().anchoredPosition = moving.transform().anchoredPosition + Vector2{13.5f, -7.25f};
    // Each tick is a partial redraw on top of the last one, so errors would pile up until the
    // comparison.
    world->tick();
    tinted.GetComponent<Image>()->color = Color::FromBytes(200, 0, 200);
    // Recoloured, gone and turned in one frame: the hidden box has to uncover the background
    // again.
    hidden.SetActive(false);
    turned.transform().rotationZ = 30;
    world->tick();
    {
        World::Scope scope(*world);
        Box("Added", 200, 1100, 90, 40, Color::FromBytes(0, 200, 200));
    }
    world->tick();

    std::string error;
    // This file has to come first: Screenshot redraws everything, and afterwards no trace of the
    // partial redraws would be left.
    ASSERT_TRUE(window->window().SaveCanvasPng(folder / "changed.png", error)) << error;
    ASSERT_TRUE(window->Screenshot(folder / "whole.png", error)) << error;
    // Both pictures as RGBA rows; the loaded originals are freed once converted.
    const auto loadRgba = [](const std::filesystem::path& file) -> SDL_Surface* {
        SDL_Surface* loaded = IMG_Load(file.c_str());
        if (!loaded) return nullptr;
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        return converted;
    };
    SDL_Surface* changed = loadRgba(folder / "changed.png");
    SDL_Surface* whole = loadRgba(folder / "whole.png");
    ASSERT_TRUE(changed && whole) << IMG_GetError();
    ASSERT_EQ(changed->w, whole->w);
    ASSERT_EQ(changed->h, whole->h);
    int differing = 0;
    // Compares whole rows, each picture with its own pitch and without the padding.
    for (int y = 0; y < whole->h; ++y)
        differing += std::memcmp(static_cast<Uint8*>(changed->pixels) + y * changed->pitch,
                                 static_cast<Uint8*>(whole->pixels) + y * whole->pitch,
                                 std::size_t(whole->w) * 4) != 0;
    EXPECT_EQ(differing, 0) << "rows differing from a full redraw";
    SDL_FreeSurface(changed);
    SDL_FreeSurface(whole);
}

TEST_F(WindowTest, SoundFollowsTheAudioSourceModel) {
    ASSERT_TRUE(window->soundAvailable()); // the dummy driver is a real device that plays nowhere
    auto clip = std::make_shared<AudioClip>();
    // Long enough that no sound should end on its own between the checks.
    clip->samples.assign(44100 * 2, 0.1f); // two seconds
    AudioSource* source;
    {
        World::Scope scope(*world);
        source = &GameObject::Create("Speaker").AddComponent<AudioSource>();
        source->clip = clip;
    }
    world->tick();
    // Mix_Playing(-1) counts the channels that are playing.
    EXPECT_EQ(Mix_Playing(-1), 0);
    source->Play();
    // The channel starts within the tick, when Present updates the sounds.
    world->tick();
    EXPECT_EQ(Mix_Playing(-1), 1);
    source->Stop();
    world->tick();
    EXPECT_EQ(Mix_Playing(-1), 0);
    source->PlayOneShot(clip);
    source->PlayOneShot(clip);
    world->tick();
    EXPECT_EQ(Mix_Playing(-1), 2); // one-shots overlap
    source->Play();
    world->tick();
    EXPECT_EQ(Mix_Playing(-1), 3);
    // A source that goes takes its clip with it; its one-shots play on.
    GameObject::Destroy(source->gameObject());
    world->tick();
    world->tick();
    EXPECT_EQ(Mix_Playing(-1), 2);
}

TEST(AudioOutput, NoDeviceMeansSilenceAndOneLogLine) {
    // Stays set for the whole process; WindowTest's SetUp puts the dummy driver back.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::vector<std::string> lines;
    AudioOutput output([&](const std::string& line) { lines.push_back(line); });
    EXPECT_FALSE(output.available());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Sound is off"), std::string::npos);
    auto owner = std::make_shared<int>(0);
    std::vector<float> samples(100, 0.5f);
    AudioOutput::Voice voice = output.Play(owner, samples, 44100, 1, 1, false);
    EXPECT_EQ(voice.channel, -1);
    EXPECT_FALSE(output.IsPlaying(voice));
    // A voice without a channel has to be accepted by Stop as well.
    output.Stop(voice);
}

} // namespace
} // namespace dc::render
