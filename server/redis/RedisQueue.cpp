#include "server/redis/RedisQueue.h"

#include "server/common/Log.h"

namespace dc::server {
namespace {

// Commands in one round trip at most: a long queue after a stall goes out in a few trips, each
// small enough for Redis to answer without holding up the other nodes.
constexpr size_t kMaxBatch = 512;

} // namespace

RedisQueue::RedisQueue(RedisConnection& redis) : redis(redis), thread([this] { Main(); }) {}

RedisQueue::~RedisQueue() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

void RedisQueue::Write(Commands commands) {
    {
        std::lock_guard lock(mutex);
        items.push_back({std::move(commands), {}});
    }
    wake.notify_one();
}

void RedisQueue::Run(std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        items.push_back({{}, std::move(job)});
    }
    wake.notify_one();
}

void RedisQueue::Flush(Commands& batch) {
    if (batch.empty()) return;
    try {
        redis.Pipeline(batch);
    } catch (const RedisError& e) {
        LogEvent("error", "redis_write_failed",
                 {{"commands", std::to_string(batch.size())}, {"error", e.what()}});
    }
    batch.clear();
}

void RedisQueue::Main() {
    std::deque<Item> taken;
    Commands batch;
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [this] { return stopping || !items.empty(); });
        if (items.empty()) return; // stopping, and all done
        taken.swap(items);
        lock.unlock();
        for (Item& item : taken) {
            for (auto& command : item.commands) {
                batch.push_back(std::move(command));
                if (batch.size() >= kMaxBatch) Flush(batch);
            }
            if (item.job) {
                Flush(batch);
                try {
                    item.job();
                } catch (const std::exception& e) {
                    LogEvent("error", "redis_job_failed", {{"error", e.what()}});
                }
            }
        }
        Flush(batch);
        taken.clear();
        lock.lock();
    }
}

} // namespace dc::server
