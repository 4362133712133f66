#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dc::server {

// Listens to Redis publish/subscribe channels on a connection and a thread of its own and hands
// each message to `handler` on that thread. A lost connection is opened again (every 200 ms until
// it works) and the channels subscribed again; what was published meanwhile is not seen.
class RedisSubscriber {
public:
    using Handler = std::function<void(const std::string& channel, const std::string& message)>;

    // Returns once the channels are subscribed, or after `wait` when Redis cannot be reached (the
    // thread goes on trying).
    RedisSubscriber(std::string url, std::vector<std::string> channels, Handler handler,
                    std::chrono::milliseconds wait = std::chrono::seconds(5));
    ~RedisSubscriber();
    RedisSubscriber(const RedisSubscriber&) = delete;
    RedisSubscriber& operator=(const RedisSubscriber&) = delete;

private:
    void Run();
    bool Listen();                             // one connection's life; false when stopping
    bool Rest(std::chrono::milliseconds time); // false when stopping

    std::string url;
    std::vector<std::string> channels;
    Handler handler;
    int wakeFd = -1;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::condition_variable subscribedChanged;
    bool subscribed = false;
    std::thread thread;
};

} // namespace dc::server
