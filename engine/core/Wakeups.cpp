/*
 * Puts a frame loop to sleep in `poll` on an eventfd and the watched descriptors. `Wake` makes the
 * eventfd readable, and it stays so until `Wait` or `Clear` reads it, so a wake sent before the
 * sleep is not lost.
 */
#include "engine/core/Wakeups.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace dc {

// Non-blocking mode lets `Clear` return at once when no wake is pending.
Wakeups::Wakeups() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Wakeups::~Wakeups() {
    if (wakeFd_ >= 0) close(wakeFd_);
}

void Wakeups::Wake() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = write(wakeFd_, &one, sizeof one);
}

void Wakeups::Watch(int fd) {
    if (fd >= 0 && std::find(watched_.begin(), watched_.end(), fd) == watched_.end()) watched_.push_back(fd);
}

void Wakeups::Unwatch(int fd) {
    std::erase(watched_, fd);
}

std::vector<int> Wakeups::descriptors() const {
    std::vector<int> all{wakeFd_};
    all.insert(all.end(), watched_.begin(), watched_.end());
    return all;
}

void Wakeups::Clear() {
    std::uint64_t count;
    [[maybe_unused]] auto got = read(wakeFd_, &count, sizeof count);
}

bool Wakeups::Wait(double seconds, int alsoFd) {
    if (seconds <= 0) return false;
    std::vector<pollfd> fds;
    fds.reserve(watched_.size() + 2);
    fds.push_back({wakeFd_, POLLIN, 0});
    if (alsoFd >= 0) fds.push_back({alsoFd, POLLIN, 0});
    for (int fd : watched_)
        fds.push_back({fd, POLLIN, 0});
    // Rounding up keeps a 0.4 ms wait from becoming a zero timeout, and the cap keeps the
    // conversion to int in range.
    const int ms = int(std::min(std::ceil(seconds * 1000), 3'600'000.0));
    const int ready = poll(fds.data(), fds.size(), ms);
    // Reading resets the counter, so several wakes end one sleep.
    if (ready > 0 && (fds[0].revents & POLLIN)) {
        std::uint64_t count;
        [[maybe_unused]] auto got = read(wakeFd_, &count, sizeof count);
    }
    // A descriptor closed before it was unwatched would end every later sleep at once.
    for (const pollfd& entry : fds)
        if (entry.revents & POLLNVAL) Unwatch(entry.fd);
    return ready > 0;
}

} // namespace dc
