// Feeds arbitrary bytes to the clip decoder, the way a downloaded file reaches it: it must
// refuse or decode them within its limits, never crash or run on without end.
#include "engine/video/VideoDecoder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dc::video::VideoLimits limits;
    limits.maxWidth = 640;
    limits.maxHeight = 480;
    std::string error;
    auto decoder = dc::video::VideoDecoder::OpenMemory(std::span(data, size), limits, error);
    if (!decoder) return 0;
    dc::video::VideoFrame frame;
    for (int i = 0; i < 64 && decoder->Next(frame); ++i) {
        if (frame.width > limits.maxWidth || frame.height > limits.maxHeight ||
            frame.rgba.size() != static_cast<std::size_t>(frame.width) * frame.height * 4) {
            std::abort();
        }
    }
    return 0;
}
