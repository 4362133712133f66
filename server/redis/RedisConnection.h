#pragma once

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

struct redisContext;

namespace dc::server {

// A failure of Redis itself: no connection, or an error answer.
struct RedisError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct RedisReply {
    bool nil = false;
    int64_t integer = 0;
    std::string text; // a string or status answer
    std::vector<RedisReply> elements;
};

// One connection to the Redis the cluster's nodes share. Commands travel as separate arguments,
// never as one formatted line, so no value can change what a command does. A lost connection is
// opened again once on the next command. Thread-safe: commands are serialized.
class RedisConnection {
public:
    // "redis://HOST:PORT" or "unix:///PATH"; throws RedisError when it cannot connect.
    explicit RedisConnection(const std::string& url);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    RedisReply Command(const std::vector<std::string>& arguments);
    // Several commands in one round trip; their answers in order. An error answer throws once
    // every answer has been read.
    std::vector<RedisReply> Pipeline(const std::vector<std::vector<std::string>>& commands);

    // A new hiredis connection to `url`; throws RedisError. For a subscriber's own connection.
    static redisContext* Open(const std::string& url);
    const std::string& address() const { return url; }

private:
    std::string url;
    std::mutex mutex;
    redisContext* context = nullptr;
};

} // namespace dc::server
