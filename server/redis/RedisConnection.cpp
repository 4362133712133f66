/*
 * Talks to Redis through one hiredis connection that threads can share. The mutex covers a whole
 * exchange, so replies cannot get mixed up between callers. A broken connection is freed and
 * `context` set to null, which tells the next call to open a new one. Failures, error replies
 * included, come out as RedisError.
 */
#include "server/redis/RedisConnection.h"

#include <hiredis/hiredis.h>
#include <memory>

namespace dc::server {
namespace {

// Copies a reply, arrays recursively, so the caller can free the original. An error inside an
// array throws as well. Text is copied by length and may hold zero bytes.
RedisReply Convert(const redisReply& reply) {
    RedisReply converted;
    switch (reply.type) {
    case REDIS_REPLY_ERROR:
        throw RedisError("redis: " + std::string(reply.str, reply.len));
    case REDIS_REPLY_NIL:
        converted.nil = true;
        break;
    case REDIS_REPLY_INTEGER:
        converted.integer = reply.integer;
        break;
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
        converted.text.assign(reply.str, reply.len);
        break;
    case REDIS_REPLY_ARRAY:
        for (size_t i = 0; i < reply.elements; ++i)
            converted.elements.push_back(Convert(*reply.element[i]));
        break;
    }
    return converted;
}

} // namespace

RedisConnection::RedisConnection(const std::string& url) : url(url), context(Open(url)) {}

RedisConnection::~RedisConnection() {
    if (context) redisFree(context);
}

redisContext* RedisConnection::Open(const std::string& url) {
    redisContext* opened = nullptr;
    if (url.starts_with("unix://")) {
        opened = redisConnectUnix(url.substr(7).c_str());
    } else if (url.starts_with("redis://")) {
        std::string address = url.substr(8);
        size_t colon = address.rfind(':');
        int port = 6379;
        if (colon != std::string::npos) {
            try {
                port = std::stoi(address.substr(colon + 1));
            } catch (const std::exception&) {
                throw RedisError("redis: bad port in " + url);
            }
            address.resize(colon);
        }
        opened = redisConnect(address.c_str(), port);
    } else {
        throw RedisError("redis URL must be redis://HOST:PORT or unix:///PATH");
    }
    if (!opened) throw RedisError("redis: out of memory connecting to " + url);
    if (opened->err) {
        // hiredis reports a failed connection inside the context, which still has to be freed; the
        // text lives there too and is copied first.
        std::string why = opened->errstr;
        redisFree(opened);
        throw RedisError("redis: cannot connect to " + url + ": " + why);
    }
    return opened;
}

// Sends the commands together and reads their replies in order. An error reply does not stop the
// others from running; the first one is thrown at the end and the replies are dropped. Unlike
// Command, it does not retry after a lost connection.
std::vector<RedisReply> RedisConnection::Pipeline(const std::vector<std::vector<std::string>>& commands) {
    std::lock_guard lock(mutex);
    if (!context) context = Open(url);
    for (const std::vector<std::string>& arguments : commands) {
        std::vector<const char*> values;
        std::vector<size_t> lengths;
        for (const std::string& argument : arguments) {
            values.push_back(argument.data());
            lengths.push_back(argument.size());
        }
        // This only adds to the output buffer; the first redisGetReply sends it.
        redisAppendCommandArgv(context, int(arguments.size()), values.data(), lengths.data());
    }
    std::vector<RedisReply> replies;
    std::string error;
    for (size_t i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        if (redisGetReply(context, &raw) != REDIS_OK || raw == nullptr) {
            std::string why = context->errstr;
            redisFree(context);
            context = nullptr; // opened again by the next command
            throw RedisError("redis: " + why);
        }
        std::unique_ptr<redisReply, void (*)(void*)> reply(static_cast<redisReply*>(raw), freeReplyObject);
        try {
            replies.push_back(Convert(*reply));
        } catch (const RedisError& e) {
            // Reading goes on after an error, or the replies left over would be taken for answers
            // to the next command.
            if (error.empty()) error = e.what();
            replies.emplace_back();
        }
    }
    if (!error.empty()) throw RedisError(error);
    return replies;
}

// Tries a second time on a new connection, since one closed while idle is noticed only on use. A
// command whose reply was lost may thus run twice, so it should bear repeating.
RedisReply RedisConnection::Command(const std::vector<std::string>& arguments) {
    std::vector<const char*> values;
    std::vector<size_t> lengths;
    for (const std::string& argument : arguments) {
        values.push_back(argument.data());
        lengths.push_back(argument.size());
    }
    std::lock_guard lock(mutex);
    for (int attempt = 0;; ++attempt) {
        // If opening fails, the exception leaves `context` null and the next call tries again.
        if (!context) context = Open(url);
        auto* raw = static_cast<redisReply*>(
            redisCommandArgv(context, int(arguments.size()), values.data(), lengths.data()));
        if (raw) {
            std::unique_ptr<redisReply, void (*)(void*)> reply(raw, freeReplyObject);
            // An error reply throws from here without a retry, as the connection itself still
            // works.
            return Convert(*reply);
        }
        std::string why = context->errstr;
        redisFree(context);
        context = nullptr;
        if (attempt > 0) throw RedisError("redis: " + why);
    }
}

} // namespace dc::server
