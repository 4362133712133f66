/*
 * Runs posted work one item at a time on its own thread, sleeping until the earliest item is due
 * or a new post or the destructor wakes it.
 */
#include "platform/adnet/NetworkThread.h"

namespace dc::adnet {

// `thread_` is the last member, so the queue and mutex exist before Run touches them.
NetworkThread::NetworkThread() : thread_([this] { Run(); }) {}

NetworkThread::~NetworkThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void NetworkThread::Post(std::chrono::milliseconds delay, std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push(Item{std::chrono::steady_clock::now() + delay, nextOrder_++, std::move(work)});
    }
    wake_.notify_all();
}

void NetworkThread::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (queue_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto due = queue_.top().due;
        if (std::chrono::steady_clock::now() < due) {
            wake_.wait_until(lock, due);
            continue;
        }
        // The top is const, but moving only `work` leaves the ordering keys intact for pop.
        auto work = std::move(const_cast<Item&>(queue_.top()).work);
        queue_.pop();
        // Unlocked while the work runs, so that it can call Post itself.
        lock.unlock();
        work();
        lock.lock();
    }
}

} // namespace dc::adnet
