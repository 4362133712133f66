// Four-seat offline matches per second on one core, with the full components and records off.

#include "tools/sim/Simulator.h"

#include <benchmark/benchmark.h>

namespace dc {
namespace {

void FourSeatMatches(benchmark::State& state) {
    SimOptions options;
    options.mode = MyGameMode(state.range(0));
    options.type = MyGameType::FourPlayer;
    options.seed = 7;
    Simulator simulator(options);
    simulator.SetRecordSink(nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(simulator.PlayMatch());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(ToString(options.mode));
}

BENCHMARK(FourSeatMatches)
    ->Arg(int(MyGameMode::Classic))
    ->Arg(int(MyGameMode::Master))
    ->Arg(int(MyGameMode::Quick))
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dc

BENCHMARK_MAIN();
