/*
 * Keeps this node's entry in Redis alive and follows the other nodes of its group. Each beat
 * renews the entry, reads the members, replaces the local list and reports those whose key is
 * gone. The mutex guards only `live` and `stopping`; Redis calls and callbacks run without it, so
 * callbacks may use Live() and IsLive().
 */
#include "server/redis/NodeRegistry.h"

#include "server/common/Log.h"
#include "server/common/Random.h"

namespace dc::server {
namespace {

std::string NodeKey(const std::string& group, const std::string& id) {
    return group + ":node:" + id;
}

// "LOAD ADDRESS": the address is last, so nothing in it can be mistaken for the load.
std::optional<NodeInfo> ParseNode(const std::string& id, const RedisReply& value) {
    if (value.nil) return std::nullopt;
    // "12 HOST:7000" gives load 12 and address "HOST:7000".
    size_t space = value.text.find(' ');
    if (space == std::string::npos) return std::nullopt;
    NodeInfo node{id, value.text.substr(space + 1), 0};
    try {
        node.load = std::stoll(value.text.substr(0, space));
    } catch (const std::exception&) {
        // An unreadable entry is treated like an expired one, so Beat takes the node for dead.
        return std::nullopt;
    }
    return node;
}

} // namespace

// The id is drawn anew at each start, so a restarted node counts as a new one. `setKey` reads
// this->options because the parameter has been moved from.
NodeRegistry::NodeRegistry(RedisConnection& redis, NodeRegistryOptions options, std::function<int64_t()> load,
                           std::function<void(const std::string&)> onDead, std::function<void()> afterBeat)
    : redis(redis), options(std::move(options)), load(std::move(load)), onDead(std::move(onDead)),
      afterBeat(std::move(afterBeat)), id_(RandomHex(8)), setKey(this->options.group + ":nodes") {
    // This first beat runs on the caller's thread, callbacks included; if Redis fails, the
    // constructor throws before there is a thread to join.
    Beat();
    thread = std::thread([this] { Run(); });
}

NodeRegistry::~NodeRegistry() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    // Joined before unregistering, or a beat still under way could add the node again.
    thread.join();
    try {
        // Out of the set first: were the key deleted first, another node could find a member
        // without a key and report it dead.
        redis.Command({"SREM", setKey, id_});
        redis.Command({"DEL", NodeKey(options.group, id_)});
    } catch (const RedisError& e) {
        LogEvent("warn", "node_unregister_failed", {{"group", options.group}, {"error", e.what()}});
    }
}

void NodeRegistry::Run() {
    std::unique_lock lock(mutex);
    while (!wake.wait_for(lock, options.heartbeat, [this] { return stopping; })) {
        // Beat locks the same mutex, which is not recursive.
        lock.unlock();
        try {
            Beat();
        } catch (const std::exception& e) {
            // An exception leaving the thread would end the process; the next beat simply tries
            // again.
            LogEvent("warn", "node_heartbeat_failed", {{"group", options.group}, {"error", e.what()}});
        }
        lock.lock();
    }
}

void NodeRegistry::Beat() {
    auto lifetime = options.heartbeat * options.missedHeartbeats;
    // The key is written before the id joins the set, so a new member is not seen without its key.
    redis.Command({"SET", NodeKey(options.group, id_), std::to_string(load()) + " " + options.address, "PX",
                   std::to_string(lifetime.count())});
    redis.Command({"SADD", setKey, id_});
    RedisReply members = redis.Command({"SMEMBERS", setKey});
    // MGET answers in the order of the keys, nil for a missing one, so both lists share an index.
    // This node was just added, so there is a key to ask for.
    std::vector<std::string> arguments{"MGET"};
    for (const RedisReply& member : members.elements)
        arguments.push_back(NodeKey(options.group, member.text));
    RedisReply values = redis.Command(arguments);
    std::map<std::string, NodeInfo> found;
    std::vector<std::string> dead;
    for (size_t i = 0; i < members.elements.size() && i < values.elements.size(); ++i) {
        const std::string& node = members.elements[i].text;
        if (std::optional<NodeInfo> info = ParseNode(node, values.elements[i]))
            found[node] = *info;
        else if (redis.Command({"SREM", setKey, node}).integer == 1)
            dead.push_back(node);
    }
    {
        std::lock_guard lock(mutex);
        live = std::move(found);
    }
    for (const std::string& node : dead) {
        LogEvent("warn", "node_dead", {{"group", options.group}, {"node", node}});
        onDead(node);
    }
    if (afterBeat) afterBeat();
}

std::map<std::string, NodeInfo> NodeRegistry::Live() const {
    std::lock_guard lock(mutex);
    return live;
}

// A node started since the last heartbeat is not in the list yet: Redis is asked.
bool NodeRegistry::IsLive(const std::string& node) const {
    {
        std::lock_guard lock(mutex);
        if (live.contains(node)) return true;
    }
    // Asked after the lock is released, so a slow Redis does not hold up Live().
    return redis.Command({"EXISTS", NodeKey(options.group, node)}).integer == 1;
}

} // namespace dc::server
