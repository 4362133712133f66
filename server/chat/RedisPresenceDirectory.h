#pragma once

#include "server/chat/PresenceDirectory.h"
#include "server/redis/NodeRegistry.h"
#include "server/redis/RedisConnection.h"
#include "server/redis/RedisSubscriber.h"

namespace dc::server {

struct RedisPresenceOptions {
    std::string redisUrl;
    std::string prefix;  // of every key and channel: "PREFIX:chat:..."
    std::string address; // this node's HOST:PORT, for the operators' view of the nodes
    std::chrono::milliseconds heartbeat{1000};
};

// Presence shared by the chat nodes of a cluster. A player's status is the key
// `PREFIX:chat:presence:USER` (its node and status); every change, every private message for a
// player elsewhere and every new connection is published on `PREFIX:chat:events`, which each node
// hands to its own players. The nodes are registered like the relay's; when one dies, a live node
// announces its players offline. A Redis failure is logged and loses that one notice: presence is
// shown, not kept.
class RedisPresenceDirectory : public PresenceDirectory {
public:
    // `listener` hears the other nodes' events on the subscriber's thread.
    RedisPresenceDirectory(const RedisPresenceOptions& options, PresenceListener& listener);

    void Set(const std::string& userId, const PresenceStatus& status) override;
    std::optional<PresenceStatus> Get(const std::string& userId) const override;
    void Clear(const std::string& userId) override;
    void Forward(const wire::PrivateMessageReceived& message) override;
    void Connected(const std::string& userId) override;

private:
    void Publish(const std::string& event);
    void PublishStatus(const std::string& userId, PresenceStatus status);
    void Receive(const std::string& event);
    void AnnounceOfflinePlayersOf(const std::string& node);
    std::string PresenceKey(const std::string& userId) const { return keyPrefix + ":presence:" + userId; }
    std::string PlayersKey(const std::string& node) const { return keyPrefix + ":players:" + node; }

    std::string keyPrefix; // "PREFIX:chat"
    PresenceListener& listener;
    mutable RedisConnection redis;
    RedisConnection heartbeatRedis;
    NodeRegistry registry;
    RedisSubscriber subscriber;
};

} // namespace dc::server
