// The decoder's share of a playing clip: one picture of the served promotion clips, decoded
// and converted to RGBA (384 x 120, what the menu's slot shows 30 times a second).
#include "engine/video/VideoDecoder.h"
#include "server/promotions/GeneratedPromotions.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace dc::video {
namespace {

const std::filesystem::path& Clips() {
    static const std::filesystem::path folder = [] {
        auto made = std::filesystem::temp_directory_path() / ("dc-video-bench-" + std::to_string(getpid()));
        if (!promotions::WritePromotionMedia(made).empty()) std::abort();
        std::atexit([] { std::filesystem::remove_all(Clips()); });
        return made;
    }();
    return folder;
}

void BM_DecodeOnePicture(benchmark::State& state, const char* name) {
    std::string error;
    std::unique_ptr<VideoDecoder> decoder;
    VideoFrame frame;
    for (auto _ : state) {
        if (!decoder || !decoder->Next(frame)) {
            state.PauseTiming();
            decoder = VideoDecoder::OpenFile(Clips() / name, {}, error);
            if (!decoder || !decoder->Next(frame)) state.SkipWithError(error.c_str());
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(frame.rgba.data());
    }
}
BENCHMARK_CAPTURE(BM_DecodeOnePicture, H264Mp4, "dice-roll.mp4");
BENCHMARK_CAPTURE(BM_DecodeOnePicture, Vp8WebM, "pawn-race.webm");

} // namespace
} // namespace dc::video
BENCHMARK_MAIN();
