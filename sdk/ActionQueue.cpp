/*
 * Keeps the actions in a deque behind one recursive mutex; both run methods take the lock and
 * leave popping and error handling to RunOldest.
 */
#include "sdk/ActionQueue.h"

#include "engine/core/Wakeups.h"

#include <exception>

namespace dc {

void ActionQueue::Add(Action action) {
    std::lock_guard lock(mutex_);
    actions_.push_back(std::move(action));
    if (wakeups_ != nullptr) wakeups_->Wake();
}

void ActionQueue::SetWakeups(Wakeups* wakeups) {
    std::lock_guard lock(mutex_);
    wakeups_ = wakeups;
}

void ActionQueue::RunAll(const ErrorLog& onError) {
    // Held for the whole drain: an Add from another thread waits until the queue is empty.
    std::lock_guard lock(mutex_);
    while (RunOldest(onError)) {
    }
}

bool ActionQueue::RunOne(const ErrorLog& onError) {
    std::lock_guard lock(mutex_);
    return RunOldest(onError);
}

size_t ActionQueue::size() const {
    std::lock_guard lock(mutex_);
    return actions_.size();
}

bool ActionQueue::RunOldest(const ErrorLog& onError) {
    if (actions_.empty()) return false;
    Action action = std::move(actions_.front());
    // Popped before it runs, so an action that throws is not run a second time.
    actions_.pop_front();
    try {
        if (action) action();
    } catch (const std::exception& error) {
        onError(error.what());
    } catch (...) {
        onError("unknown error");
    }
    return true;
}

} // namespace dc
