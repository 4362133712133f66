#pragma once

#include "server/redis/RedisConnection.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace dc::server {

struct NodeInfo {
    std::string id;
    std::string address; // HOST:PORT clients reach the node at
    int64_t load = 0;    // what the node counts (the relay: its connected players)
};

struct NodeRegistryOptions {
    std::string group;   // "relay", "chat": nodes of one kind
    std::string address; // this node's HOST:PORT
    std::chrono::milliseconds heartbeat{1000};
    // A node silent this many beats is dead: enough that a node delayed by a busy machine or a
    // slow Redis is not taken for dead, which would cost it its rooms.
    int missedHeartbeats = 5;
};

// The live nodes of one kind in the shared Redis. Each node renews `GROUP:node:ID` (its address
// and load, expiring after a few heartbeats) and is a member of `GROUP:nodes`; a member whose key
// has expired died without saying goodbye. The node that takes it out of the set first runs
// `onDead` for it, so a dead node's leftovers are cleaned up once.
class NodeRegistry {
public:
    // Registers at once. `load`, `onDead` and `afterBeat` are called on the registry's thread;
    // `load` must not wait for anything, or a busy node would miss its heartbeats and be taken
    // for dead. `afterBeat` is for the node's housekeeping, once its key is renewed.
    NodeRegistry(RedisConnection& redis, NodeRegistryOptions options, std::function<int64_t()> load,
                 std::function<void(const std::string& deadNode)> onDead,
                 std::function<void()> afterBeat = {});
    // Unregisters: the other nodes see it leave at their next heartbeat.
    ~NodeRegistry();
    NodeRegistry(const NodeRegistry&) = delete;
    NodeRegistry& operator=(const NodeRegistry&) = delete;

    const std::string& id() const { return id_; }
    // As of the last heartbeat (this node always included).
    std::map<std::string, NodeInfo> Live() const;
    // Now; throws RedisError when it has to ask and Redis fails.
    bool IsLive(const std::string& node) const;

private:
    void Beat();
    void Run();

    RedisConnection& redis;
    NodeRegistryOptions options;
    std::function<int64_t()> load;
    std::function<void(const std::string&)> onDead;
    std::function<void()> afterBeat;
    std::string id_;
    std::string setKey;
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::map<std::string, NodeInfo> live;
    std::thread thread;
};

} // namespace dc::server
