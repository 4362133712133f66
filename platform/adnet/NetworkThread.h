#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace dc::adnet {

// The thread an advert network raises its callbacks on. Work is run in due order after the
// given delay; whatever is still queued when the thread stops is dropped.
class NetworkThread {
public:
    NetworkThread();
    ~NetworkThread();
    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

    void Post(std::chrono::milliseconds delay, std::function<void()> work);
    bool IsCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    struct Item {
        std::chrono::steady_clock::time_point due;
        uint64_t order;
        std::function<void()> work;
        bool operator>(const Item& other) const {
            return due != other.due ? due > other.due : order > other.order;
        }
    };
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue_;
    uint64_t nextOrder_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace dc::adnet
