#include "engine/core/GameObject.h"
#include "engine/core/World.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace dc {
namespace {

WorldOptions Quiet() {
    WorldOptions options;
    options.logToConsole = false;
    return options;
}

struct Trivial : Component {
    int frames = 0;
    void Update() override { ++frames; }
};

struct Host : Component {};

// One frame of a world with 10,000 active objects, each with an Update.
void BM_FrameWith10000Updates(benchmark::State& state) {
    World world(Quiet());
    World::Scope scope(world);
    for (int i = 0; i < 10000; ++i)
        GameObject::Create("o").AddComponent<Trivial>();
    world.tick();
    for (auto _ : state)
        world.tick();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameWith10000Updates);

Routine Sleep(double seconds) {
    co_await Wait(seconds);
}

// One frame while 10,000 routines and 10,000 named calls wait (none due).
void BM_FrameWith10000PendingRoutinesAndInvokes(benchmark::State& state) {
    World world(Quiet());
    World::Scope scope(world);
    auto& host = GameObject::Create("host").AddComponent<Host>();
    for (int i = 0; i < 10000; ++i) {
        host.StartCoroutine(Sleep(1e6 + i));
        host.Invoke("call", static_cast<float>(1e6 + i), [] {});
    }
    world.tick();
    for (auto _ : state)
        world.tick();
}
BENCHMARK(BM_FrameWith10000PendingRoutinesAndInvokes);

// Starting, waiting and finishing 10,000 routines and calls.
void BM_StartAndFinish10000RoutinesAndInvokes(benchmark::State& state) {
    World world(Quiet());
    World::Scope scope(world);
    auto& host = GameObject::Create("host").AddComponent<Host>();
    world.tick();
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            host.StartCoroutine(Sleep(0.01));
            host.Invoke("call", 0.01f, [] {});
        }
        world.tick();
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_StartAndFinish10000RoutinesAndInvokes);

// The virtual clock jumping from timer to timer through 100,000 of them
// (half routine waits, half named calls, all at different times).
void BM_VirtualJumpThrough100000Timers(benchmark::State& state) {
    std::unique_ptr<World> world;
    int fired = 0;
    for (auto _ : state) {
        state.PauseTiming(); // building and ending worlds is not part of the figure
        world.reset();
        world = std::make_unique<World>(Quiet());
        World::Scope scope(*world);
        auto& host = GameObject::Create("host").AddComponent<Host>();
        world->tick();
        fired = 0;
        for (int i = 0; i < 50000; ++i) {
            host.StartCoroutine([](double s, int& f) -> Routine {
                co_await Wait(s);
                ++f;
            }(1 + i * 0.5, fired));
            host.Invoke("call", static_cast<float>(1.25 + i * 0.5), [&fired] { ++fired; });
        }
        state.ResumeTiming();
        while (fired < 100000)
            world->advanceToNextEvent();
        benchmark::DoNotOptimize(fired);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_VirtualJumpThrough100000Timers)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dc

BENCHMARK_MAIN();
