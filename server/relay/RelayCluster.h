#pragma once

#include "server/redis/NodeRegistry.h"
#include "server/redis/RedisConnection.h"
#include "server/redis/RedisQueue.h"
#include "server/redis/RedisSubscriber.h"
#include "server/relay/RedisLobbyDirectory.h"
#include "wire/Codec.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace dc::server {

struct RelayClusterOptions {
    std::string redisUrl;
    std::string prefix;  // of every key and channel: "PREFIX:relay:..."
    std::string address; // HOST:PORT clients are sent to for this node's rooms
    std::chrono::milliseconds heartbeat{1000};
};

// One relay node's links to the other nodes of its cluster, through Redis: the shared room
// directory of each application version, the live nodes and their loads, and the lobby's
// changes, published on `PREFIX:relay:lobby` so that a lobby on any node shows the rooms of all.
class RelayCluster {
public:
    struct Hooks {
        std::function<int64_t()>
            load; // this node's players and the seats kept for them, without waiting for a lock
        std::function<void()> afterBeat;                     // housekeeping once a heartbeat is out
        std::function<void(const std::string& node)> onDead; // a node has died
        // A change of a lobby's room list (an encoded RoomList) from any node, this one included.
        std::function<void(const std::string& version, const wire::Bytes& roomList)> onLobbyChange;
    };

    RelayCluster(const RelayClusterOptions& options, Hooks hooks);

    const std::string& node() const { return registry.id(); }
    bool IsLive(const std::string& node) const { return registry.IsLive(node); }
    // The address of a live node.
    std::optional<std::pair<std::string, uint16_t>> AddressOf(const std::string& node) const;

    // The shared directory of one application version; the version is remembered for the
    // clean-up of dead nodes.
    std::unique_ptr<RedisLobbyDirectory> Directory(const std::string& version);
    // Every version some node has had a room directory for.
    std::vector<std::string> Versions();
    void AnnounceLobbyChange(const std::string& version, const wire::Bytes& roomList);

    // The node's Redis work off its event loops, in order (server/redis/RedisQueue.h): writes
    // of the directory, and jobs that read it and then answer a player.
    void Write(RedisQueue::Commands commands) { queue.Write(std::move(commands)); }
    void Run(std::function<void()> job) { queue.Run(std::move(job)); }

    // The node a new room for `players` players goes to: this one, unless another has fewer
    // than nine tenths of its load. Rooms sent elsewhere in the last two heartbeats count on
    // their node, so a burst of new rooms spreads instead of piling onto the node that was
    // emptiest a moment ago (that node's own heartbeat may be nearly one beat older than ours,
    // so one beat is not enough: 16,000 clients on four nodes overfilled one past its peers,
    // whose connects then go unanswered).
    std::string PlaceRoom(int64_t ownLoad, int players);

private:
    int64_t Load();
    void OnLobbyMessage(const std::string& message);

    std::string keyPrefix; // "PREFIX:relay"
    RedisConnection redis; // the relay's own commands
    RedisConnection heartbeatRedis;
    Hooks hooks;
    std::mutex placedMutex;
    std::map<std::string, int64_t> placedSinceBeat, placedBeatBefore;
    NodeRegistry registry;
    RedisSubscriber subscriber;
    RedisQueue queue; // last: what it still holds is carried out before the rest goes
};

} // namespace dc::server
