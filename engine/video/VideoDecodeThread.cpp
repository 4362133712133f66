/*
 * Runs a decoder on a worker thread and hands its pictures over through a short queue. Run fills
 * ready_ up to kAhead pictures and then sleeps until TakeDue makes room; used buffers return
 * through spare_. mutex_ guards everything both sides touch, while the decoder belongs to Run
 * alone.
 */
#include "engine/video/VideoDecodeThread.h"

#include <pthread.h>

namespace dc::video {

VideoDecodeThread::VideoDecodeThread(std::filesystem::path file, VideoLimits limits)
    : file_(std::move(file)), limits_(limits), thread_([this] { Run(); }) {}

VideoDecodeThread::~VideoDecodeThread() {
    {
        // Setting the flag under the lock keeps the worker from missing the wake-up between
        // testing its condition and falling asleep.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void VideoDecodeThread::Run() {
    // Named, so that its share of the CPU shows in top and /proc.
    pthread_setname_np(pthread_self(), "dc-video");
    std::string error;
    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::OpenFile(file_, limits_, error);
    if (!decoder) {
        std::lock_guard lock(mutex_);
        error_ = error;
        // With nothing in ready_, this makes finished() true at once, so a clip that cannot be
        // opened does not keep its player waiting.
        ended_ = true;
        return;
    }
    for (;;) {
        VideoFrame frame;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || ready_.size() < kAhead; });
            if (stop_) return;
            if (!spare_.empty()) {
                frame.rgba = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        // Decoding runs without the lock, so callers are not held up by a slow picture.
        bool decoded = decoder->Next(frame);
        std::lock_guard lock(mutex_);
        if (!decoded) {
            error_ = decoder->error();
            ended_ = true;
            return;
        }
        endTime_ = frame.time + decoder->frameDuration();
        ready_.push_back(std::move(frame));
    }
}

std::optional<VideoFrame> VideoDecodeThread::TakeDue(double time) {
    std::lock_guard lock(mutex_);
    if (ready_.empty() || ready_.front().time > time) return std::nullopt;
    // With pictures at 0.00, 0.04 and 0.08 and a time of 0.05, the first is dropped, the second
    // returned and the third kept.
    while (ready_.size() > 1 && ready_[1].time <= time) {
        spare_.push_back(std::move(ready_.front().rgba));
        ready_.pop_front();
    }
    VideoFrame due = std::move(ready_.front());
    ready_.pop_front();
    wake_.notify_one();
    return due;
}

std::optional<double> VideoDecodeThread::nextTime() {
    std::lock_guard lock(mutex_);
    if (ready_.empty()) return std::nullopt;
    return ready_.front().time;
}

void VideoDecodeThread::Recycle(std::vector<std::uint8_t> buffer) {
    std::lock_guard lock(mutex_);
    if (spare_.size() < kAhead) spare_.push_back(std::move(buffer));
}

bool VideoDecodeThread::finished() {
    std::lock_guard lock(mutex_);
    return ended_ && ready_.empty();
}

std::string VideoDecodeThread::error() {
    std::lock_guard lock(mutex_);
    return error_;
}

double VideoDecodeThread::endTime() {
    std::lock_guard lock(mutex_);
    return endTime_;
}

} // namespace dc::video
