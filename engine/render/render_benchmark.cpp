// What a frame of the window costs on SDL's software renderer (offscreen, no display needed):
// an unchanged frame (the hierarchy is walked and compared, nothing is drawn) and a drawn one.
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/SceneDrawer.h"
#include "engine/render/SdlWindow.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace dc::render {
namespace {

// A world, a software-rendered window and a drawer over both, built afresh for each benchmark
// function. Members are destroyed in reverse order, so the drawer and its textures go before the
// window's renderer, and the world goes last.
struct Scene {
    std::unique_ptr<World> world;
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<SceneDrawer> drawer;
    GameObject* moving = nullptr;

    // A match-sized screen: 300 images of 64 x 64 pixels (squares, pawns) and 30 texts.
    Scene() {
        // SDL picks its video driver when video starts, so this must precede Open.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WorldOptions options;
        options.logToConsole = false;
        world = std::make_unique<World>(options);
        std::string error;
        SdlWindow::Options wo;
        wo.software = true;
        wo.vsync = false;
        window = SdlWindow::Open(wo, error);
        drawer = std::make_unique<SceneDrawer>(window->renderer(), kDefaultFontFolder);
        // Create is given no world, so the scope has to be open before the first object is made.
        World::Scope scope(*world);
        auto sprite = Sprite::Filled("square", 64, 64, Color::white());
        GameObject& root = GameObject::Create("Canvas");
        root.transform().sizeDelta = {720, 1280};
        for (int i = 0; i < 300; ++i) {
            GameObject& o = GameObject::Create("Image" + std::to_string(i), &root);
            // A grid of 15 columns and 20 rows: x runs from -330 to 314 and y from -460 to 414.
            // The step of 46 leaves a gap of 2 between images 44 wide.
            o.transform().anchoredPosition = {float(i % 15) * 46 - 330, float(i / 15) * 46 - 460};
            o.transform().sizeDelta = {44, 44};
            o.AddComponent<Image>().sprite = sprite;
            // Ends up as the last image, number 299.
            moving = &o;
        }
        for (int i = 0; i < 30; ++i) {
            GameObject& o = GameObject::Create("Text" + std::to_string(i), &root);
            o.transform().anchoredPosition = {0, float(i) * 40 - 600};
            o.transform().sizeDelta = {400, 40};
            // Each text differs, so each needs its own cached texture.
            o.AddComponent<Text>().text = "Player " + std::to_string(i);
        }
    }
};

void BM_UnchangedFrame(benchmark::State& state) {
    Scene scene;
    // Drawn once before timing, so the loop compares with a finished frame and leaves out the
    // first rasterising and uploads.
    scene.drawer->Prepare(*scene.world, scene.window->letterbox());
    scene.drawer->Draw();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.drawer->Prepare(*scene.world, scene.window->letterbox()));
}
BENCHMARK(BM_UnchangedFrame);

void BM_DrawnFrame(benchmark::State& state) {
    Scene scene;
    float x = 0;
    for (auto _ : state) {
        // A new position on each pass makes the picture differ, so there is a change to draw.
        scene.moving->transform().anchoredPosition.x = (x += 1);
        scene.drawer->Prepare(*scene.world, scene.window->letterbox());
        scene.drawer->Draw();
        // SDL queues draw calls; flushing makes the pixel work happen inside the timed pass.
        SDL_RenderFlush(scene.window->renderer());
    }
}
BENCHMARK(BM_DrawnFrame);

} // namespace
} // namespace dc::render

BENCHMARK_MAIN();
