#pragma once

#include "engine/video/VideoDecoder.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dc::video {

// Decodes one clip on its own thread, a few pictures ahead of the one on screen, and hands
// them over in display order. The thread never touches a world; the player takes pictures
// on the main thread.
class VideoDecodeThread {
public:
    VideoDecodeThread(std::filesystem::path file, VideoLimits limits);
    // Stops the thread; a picture being decoded is finished first.
    ~VideoDecodeThread();
    VideoDecodeThread(const VideoDecodeThread&) = delete;
    VideoDecodeThread& operator=(const VideoDecodeThread&) = delete;

    // The latest picture due at `time` (earlier ones are dropped), or none when the next one
    // is later or not decoded yet.
    std::optional<VideoFrame> TakeDue(double time);
    // When the next decoded picture is due, or none while the decoder has none ready.
    std::optional<double> nextTime();
    // Gives a picture buffer back, so the thread does not allocate one per picture.
    void Recycle(std::vector<std::uint8_t> buffer);
    // The decoder has stopped (end of clip or fault) and every picture was taken.
    bool finished();
    // The fault that stopped the decoder; empty at a clean end or while decoding.
    std::string error();
    // When the last picture decoded so far leaves the screen.
    double endTime();

private:
    void Run();

    static constexpr std::size_t kAhead = 3;
    const std::filesystem::path file_;
    const VideoLimits limits_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<VideoFrame> ready_;
    std::vector<std::vector<std::uint8_t>> spare_;
    bool stop_ = false;
    bool ended_ = false;
    std::string error_;
    double endTime_ = 0;
    std::thread thread_; // last: starts once everything above exists
};

} // namespace dc::video
