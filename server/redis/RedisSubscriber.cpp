/*
 * Keeps one thread reading published messages from Redis and passing them to a callback, across
 * lost connections. Run alternates between Listen, which lasts as long as one connection, and
 * Rest, a pause that a shutdown cuts short. The stopping flag and the eventfd work as a pair: the
 * flag tells the thread to end, and the eventfd gets it out of poll to see the flag. The
 * constructor waits on subscribed, which Listen sets once the channels are confirmed.
 */
#include "server/redis/RedisSubscriber.h"

#include "server/common/Log.h"
#include "server/redis/RedisConnection.h"

#include <hiredis/hiredis.h>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace dc::server {

RedisSubscriber::RedisSubscriber(std::string url, std::vector<std::string> channels, Handler handler,
                                 std::chrono::milliseconds wait)
    : url(std::move(url)), channels(std::move(channels)), handler(std::move(handler)),
      wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wakeFd < 0) throw RedisError("redis: no eventfd for the subscriber");
    thread = std::thread([this] { Run(); });
    std::unique_lock lock(mutex);
    subscribedChanged.wait_for(lock, wait, [this] { return subscribed; });
}

RedisSubscriber::~RedisSubscriber() {
    // The flag goes up before the write, so a thread woken through wakeFd already sees it. Nothing
    // reads the eventfd, so it stays readable and later polls return at once too.
    stopping = true;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(wakeFd, &one, sizeof one);
    thread.join();
    close(wakeFd);
}

void RedisSubscriber::Run() {
    while (Listen() && Rest(std::chrono::milliseconds(200))) {
    }
}

bool RedisSubscriber::Rest(std::chrono::milliseconds time) {
    pollfd wake{wakeFd, POLLIN, 0};
    poll(&wake, 1, int(time.count()));
    return !stopping;
}

bool RedisSubscriber::Listen() {
    std::unique_ptr<redisContext, void (*)(redisContext*)> context(nullptr, redisFree);
    try {
        context.reset(RedisConnection::Open(url));
    } catch (const RedisError& e) {
        LogEvent("warn", "redis_subscriber_unreachable", {{"error", e.what()}});
        return !stopping;
    }
    std::vector<const char*> values{"SUBSCRIBE"};
    std::vector<size_t> lengths{9};
    for (const std::string& channel : channels) {
        values.push_back(channel.data());
        lengths.push_back(channel.size());
    }
    redisAppendCommandArgv(context.get(), int(values.size()), values.data(), lengths.data());
    for (int done = 0; !done;)
        if (redisBufferWrite(context.get(), &done) == REDIS_ERR) return !stopping;
    size_t confirmations = 0;
    while (!stopping) {
        void* raw = nullptr;
        if (redisGetReplyFromReader(context.get(), &raw) == REDIS_ERR) return true;
        // Replies already buffered are handed out first; the thread blocks in poll only when the
        // reader holds no whole reply.
        if (raw == nullptr) {
            pollfd fds[2] = {{context->fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR) return true;
            if (stopping) break;
            if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) &&
                redisBufferRead(context.get()) == REDIS_ERR) {
                LogEvent("warn", "redis_subscriber_lost", {{"error", context->errstr}});
                return true;
            }
            continue;
        }
        std::unique_ptr<redisReply, void (*)(void*)> reply(static_cast<redisReply*>(raw), freeReplyObject);
        if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 3) continue;
        std::string kind(reply->element[0]->str, reply->element[0]->len);
        // The count starts from zero with each connection. With two channels, the second
        // confirmation wakes the constructor.
        if (kind == "subscribe" && ++confirmations == channels.size()) {
            std::lock_guard lock(mutex);
            subscribed = true;
            subscribedChanged.notify_all();
        } else if (kind == "message") {
            // An exception that left the thread's function would end the process, so one bad
            // message is logged and the next one read.
            try {
                handler(std::string(reply->element[1]->str, reply->element[1]->len),
                        std::string(reply->element[2]->str, reply->element[2]->len));
            } catch (const std::exception& e) {
                LogEvent("error", "redis_message_failed", {{"error", e.what()}});
            }
        }
    }
    return false;
}

} // namespace dc::server
