#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace dc {

class Wakeups;

// A FIFO of actions that any thread may add to. The lock is re-entrant and held while
// actions run, so an action may add to the same queue; each action runs inside an error
// guard that reports the error and goes on.
class ActionQueue {
public:
    using Action = std::function<void()>;
    using ErrorLog = std::function<void(const std::string&)>;

    void Add(Action action);
    // Runs actions until the queue is empty, those added meanwhile included.
    void RunAll(const ErrorLog& onError);
    // Runs the oldest action, if any; true when one ran.
    bool RunOne(const ErrorLog& onError);
    size_t size() const;
    // Woken at every Add, so that a world sleeping between frames runs the action at once; null
    // once the world's dispatcher is gone.
    void SetWakeups(Wakeups* wakeups);

private:
    // Takes the oldest action; the caller holds the lock.
    bool RunOldest(const ErrorLog& onError);

    mutable std::recursive_mutex mutex_;
    std::deque<Action> actions_;
    Wakeups* wakeups_ = nullptr;
};

} // namespace dc
