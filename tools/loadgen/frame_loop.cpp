#include "tools/loadgen/frame_loop.h"

#include "engine/core/World.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sys/epoll.h>
#include <unistd.h>

namespace dc::loadgen {

namespace {

template <class Duration>
Duration SecondsOf(double seconds) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

} // namespace

FrameLoop::FrameLoop(double minFrameSeconds)
    : minFrame_(SecondsOf<Clock::duration>(minFrameSeconds)), epoll_(epoll_create1(EPOLL_CLOEXEC)) {}

FrameLoop::~FrameLoop() {
    if (epoll_ >= 0) close(epoll_);
}

void FrameLoop::Add(World& world, std::function<void()> frame) {
    const Clock::time_point now = Clock::now();
    entries_.push_back({&world, std::move(frame), now, now - minFrame_, {}});
    Follow(entries_.size() - 1);
}

// Keeps epoll watching the descriptors the world's own sleep would watch (its sockets come and
// go as it connects). Edge-triggered: a frame that is not due yet is not run again and again for
// a socket that stays readable until then.
void FrameLoop::Follow(size_t index) {
    Entry& entry = entries_[index];
    std::vector<int> now = entry.world->wakeups().descriptors();
    if (now == entry.descriptors) return;
    for (int fd : entry.descriptors)
        if (std::find(now.begin(), now.end(), fd) == now.end()) epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    for (int fd : now) {
        if (std::find(entry.descriptors.begin(), entry.descriptors.end(), fd) != entry.descriptors.end())
            continue;
        epoll_event event{};
        event.events = EPOLLIN | EPOLLET;
        event.data.u64 = index;
        if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
    }
    entry.descriptors = std::move(now);
}

void FrameLoop::RunOnce(double maxSleepSeconds) {
    const auto longestNap = SecondsOf<Clock::duration>(kLongestNapSeconds);
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        if (entry.due > Clock::now()) continue;
        entry.world->wakeups().Clear();
        entry.frame();
        ++frames_;
        entry.last = Clock::now();
        const double delay = entry.world->clock().RealSecondsFor(entry.world->nextFrameDelay());
        entry.due = entry.last +
                    std::clamp(SecondsOf<Clock::duration>(std::min(delay, 3600.0)), minFrame_, longestNap);
        Follow(i);
    }
    Clock::time_point next = Clock::now() + SecondsOf<Clock::duration>(maxSleepSeconds);
    for (const Entry& entry : entries_)
        next = std::min(next, entry.due);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
    std::array<epoll_event, 256> events;
    const int ready =
        epoll_wait(epoll_, events.data(), int(events.size()), int(std::max<long>(0, wait.count())));
    for (int e = 0; e < ready; ++e) {
        Entry& entry = entries_[events[e].data.u64];
        entry.due = std::min(entry.due, entry.last + minFrame_);
    }
}

} // namespace dc::loadgen
