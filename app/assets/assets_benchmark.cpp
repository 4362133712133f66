// Painting the pictures: the board (in bands on every core) and a whole emoji pack.
#include "app/assets/Art.h"

#include <benchmark/benchmark.h>

namespace dc::assets {
namespace {

void BM_PaintBoard(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(PaintBoard(int(state.range(0))).rgba.data());
}
BENCHMARK(BM_PaintBoard)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_PaintEmojiPack(benchmark::State& state) {
    for (auto _ : state)
        for (int i = 0; i < kEmojiPerPack; ++i)
            benchmark::DoNotOptimize(PaintEmoji(128, 0, i).rgba.data());
}
BENCHMARK(BM_PaintEmojiPack)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dc::assets

BENCHMARK_MAIN();
