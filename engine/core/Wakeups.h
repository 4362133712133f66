#pragma once

#include <vector>

namespace dc {

// The longest a frame loop sleeps while nothing is due, for Updates that poll without asking
// for frames (World::RequestFrameIn).
inline constexpr double kLongestNapSeconds = 0.25;

// What ends a real-clock frame loop's sleep while nothing is due: Wake from any thread (a post
// from another thread calls it), or a watched descriptor turning readable (the sockets of the
// network clients), so that an arriving message is handled at once rather than at the next due
// frame.
class Wakeups {
public:
    Wakeups();
    ~Wakeups();
    Wakeups(const Wakeups&) = delete;
    Wakeups& operator=(const Wakeups&) = delete;

    // Thread-safe: ends the current sleep, or the next one at once.
    void Wake();
    // The world's thread only. A descriptor is watched until it is unwatched; close it after.
    void Watch(int fd);
    void Unwatch(int fd);
    // Sleeps until Wake, a watched descriptor or `alsoFd` (-1: none) is readable, or `seconds`
    // passed. True when something woke it before the time.
    bool Wait(double seconds, int alsoFd = -1);

    // For a loop that sleeps on many worlds at once (the load generator's client threads): the
    // descriptors Wait sleeps on, the wake descriptor first, and Clear, which takes back the
    // Wakes that ended such a sleep, as Wait does.
    std::vector<int> descriptors() const;
    void Clear();

private:
    int wakeFd_ = -1;
    std::vector<int> watched_;
};

} // namespace dc
