#pragma once

#include "server/redis/RedisConnection.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dc::server {

// A thread of its own for the Redis work of a node, so that no round trip ever holds up the
// threads that serve its players. Writes and jobs run in the order they were queued: a job sees
// every write queued before it. Writes queued one after another go out in one round trip.
class RedisQueue {
public:
    using Commands = std::vector<std::vector<std::string>>;

    explicit RedisQueue(RedisConnection& redis);
    // Carries out everything queued, also what the last jobs queue, then stops.
    ~RedisQueue();
    RedisQueue(const RedisQueue&) = delete;
    RedisQueue& operator=(const RedisQueue&) = delete;

    // A failed write is logged and dropped: what it wrote is the next write's to set right.
    void Write(Commands commands);
    // A job calls the connection itself and handles its own failures.
    void Run(std::function<void()> job);

private:
    struct Item {
        Commands commands;
        std::function<void()> job;
    };
    void Main();
    void Flush(Commands& batch);

    RedisConnection& redis;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Item> items;
    bool stopping = false;
    std::thread thread;
};

} // namespace dc::server
