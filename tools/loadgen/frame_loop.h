#pragma once

#include <chrono>
#include <functional>
#include <vector>

namespace dc {
class World;
}

namespace dc::loadgen {

// The headless client's frame loop (app/client) for many worlds on one thread: a world runs a
// frame when it is due (World::nextFrameDelay), when one of its sockets turns readable or another
// thread wakes it, at most one frame per `minFrameSeconds` and at least one per
// kLongestNapSeconds. Between its frames a world with nothing due costs nothing.
class FrameLoop {
public:
    explicit FrameLoop(double minFrameSeconds);
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // `frame` ticks the world (and whatever drives it); its first frame is due at once. The
    // world must outlive the loop or be removed by clearing the loop.
    void Add(World& world, std::function<void()> frame);
    // Runs the frames that are due, then sleeps until the next one is or a world is woken, for
    // at most `maxSleepSeconds`.
    void RunOnce(double maxSleepSeconds);
    // Frames run so far.
    long frames() const { return frames_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        World* world;
        std::function<void()> frame;
        Clock::time_point due;
        Clock::time_point last;
        std::vector<int> descriptors; // registered with epoll
    };
    void Follow(size_t index);

    Clock::duration minFrame_;
    int epoll_ = -1;
    std::vector<Entry> entries_;
    long frames_ = 0;
};

} // namespace dc::loadgen
