/*
 * Keeps each player's status in Redis and passes changes, private messages and new connections
 * between chat nodes as binary events on one channel. Set and Clear change the keys first and then
 * publish; Receive decodes what other nodes published and hands it to the listener. For each node
 * there is also a set of its players, which AnnounceOfflinePlayersOf walks when the registry
 * reports that node dead. The id of this node, taken from the registry, marks both keys and
 * events, and tells its own from those of others.
 */
#include "server/chat/RedisPresenceDirectory.h"

#include "server/common/Log.h"
#include "wire/Codec.h"

namespace dc::server {
namespace {

// The events on the channel: a kind byte, the node that published it, then the kind's fields.
enum EventKind : uint8_t { kStatus = 1, kPrivateMessage = 2, kConnected = 3 };

// Used with a Writer to encode and with a Reader to decode, so both directions share one field
// order. Changing it changes the stored keys and the events alike.
void StatusFields(auto& codec, auto& status) {
    codec.I32(status.status);
    codec.Bool(status.hasMessage);
    codec.Text(status.message, wire::kMaxTextLength);
}

std::string Text(wire::Writer& writer) {
    wire::Bytes bytes = writer.take();
    return std::string(bytes.begin(), bytes.end());
}

wire::Reader ReaderOf(const std::string& text) {
    // The span does not copy the bytes, so `text` has to outlive the reading.
    return wire::Reader(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// A player's presence key: its node, then its status.
std::string EncodePresence(const std::string& node, PresenceStatus status) {
    wire::Writer writer;
    writer.Text(node, wire::kMaxNameLength);
    StatusFields(writer, status);
    return Text(writer);
}

bool DecodePresence(const std::string& text, std::string& node, PresenceStatus& status) {
    wire::Reader reader = ReaderOf(text);
    reader.Text(node, wire::kMaxNameLength);
    StatusFields(reader, status);
    // Bytes left over after the last field make the value as unreadable as missing ones do.
    return reader.ok() && reader.atEnd();
}

wire::Writer EventOf(EventKind kind, const std::string& node) {
    wire::Writer writer;
    writer.U8(kind);
    writer.Text(node, wire::kMaxNameLength);
    return writer;
}

} // namespace

// The subscriber is the last member and so is built last: keyPrefix, redis and registry exist
// before Receive can run on its thread. The registry has a connection of its own, apart from the
// one the presence commands use.
RedisPresenceDirectory::RedisPresenceDirectory(const RedisPresenceOptions& options,
                                               PresenceListener& listener)
    : keyPrefix(options.prefix + ":chat"), listener(listener), redis(options.redisUrl),
      heartbeatRedis(options.redisUrl),
      registry(
          heartbeatRedis, {keyPrefix, options.address, options.heartbeat}, [] { return int64_t(0); },
          [this](const std::string& node) { AnnounceOfflinePlayersOf(node); }),
      subscriber(options.redisUrl, {keyPrefix + ":events"},
                 [this](const std::string&, const std::string& event) { Receive(event); }) {}

void RedisPresenceDirectory::Publish(const std::string& event) {
    redis.Command({"PUBLISH", keyPrefix + ":events", event});
}

void RedisPresenceDirectory::PublishStatus(const std::string& userId, PresenceStatus status) {
    wire::Writer event = EventOf(kStatus, registry.id());
    event.Text(userId, wire::kMaxNameLength);
    StatusFields(event, status);
    Publish(Text(event));
}

void RedisPresenceDirectory::Set(const std::string& userId, const PresenceStatus& status) {
    try {
        // The key is written before the event goes out, so a node that hears the event and then
        // calls Get finds the new status.
        redis.Command({"SET", PresenceKey(userId), EncodePresence(registry.id(), status)});
        // This set is how another node finds the players to announce if this node dies.
        redis.Command({"SADD", PlayersKey(registry.id()), userId});
        PublishStatus(userId, status);
    } catch (const RedisError& e) {
        LogEvent("error", "chat_presence_failed", {{"error", e.what()}});
    }
}

std::optional<PresenceStatus> RedisPresenceDirectory::Get(const std::string& userId) const {
    try {
        RedisReply value = redis.Command({"GET", PresenceKey(userId)});
        std::string node;
        PresenceStatus status;
        // A key whose node is no longer live counts as offline, even before that node's players
        // have been announced and their keys deleted.
        if (value.nil || !DecodePresence(value.text, node, status) || !registry.IsLive(node))
            return std::nullopt;
        return status;
    } catch (const RedisError& e) {
        LogEvent("error", "chat_presence_failed", {{"error", e.what()}});
        return std::nullopt;
    }
}

// Only this node's entry goes: a player who has moved on to another node stays online there.
void RedisPresenceDirectory::Clear(const std::string& userId) {
    try {
        RedisReply value = redis.Command({"GET", PresenceKey(userId)});
        std::string node;
        PresenceStatus status;
        // Done before the ownership check: the player leaves this node's set even when the
        // presence key already belongs to another node.
        redis.Command({"SREM", PlayersKey(registry.id()), userId});
        if (value.nil || !DecodePresence(value.text, node, status) || node != registry.id()) return;
        redis.Command({"DEL", PresenceKey(userId)});
        // A default PresenceStatus has status 0, which is offline.
        PublishStatus(userId, PresenceStatus{});
    } catch (const RedisError& e) {
        LogEvent("error", "chat_presence_failed", {{"error", e.what()}});
    }
}

void RedisPresenceDirectory::Forward(const wire::PrivateMessageReceived& message) {
    try {
        wire::Writer event = EventOf(kPrivateMessage, registry.id());
        wire::PrivateMessageReceived copy = message;
        wire::PrivateMessageReceived::Fields(copy, event);
        Publish(Text(event));
    } catch (const RedisError& e) {
        LogEvent("error", "chat_presence_failed", {{"error", e.what()}});
    }
}

void RedisPresenceDirectory::Connected(const std::string& userId) {
    try {
        wire::Writer event = EventOf(kConnected, registry.id());
        event.Text(userId, wire::kMaxNameLength);
        Publish(Text(event));
    } catch (const RedisError& e) {
        LogEvent("error", "chat_presence_failed", {{"error", e.what()}});
    }
}

void RedisPresenceDirectory::Receive(const std::string& text) {
    wire::Reader event = ReaderOf(text);
    uint8_t kind = 0;
    std::string node;
    event.U8(kind);
    event.Text(node, wire::kMaxNameLength);
    // Redis delivers an event to the node that published it too, since that node subscribes to the
    // same channel.
    if (!event.ok() || node == registry.id()) return; // this node's own players were told already
    if (kind == kStatus) {
        std::string userId;
        PresenceStatus status;
        event.Text(userId, wire::kMaxNameLength);
        StatusFields(event, status);
        // The listener is called only when every field was read and nothing is left over; other
        // events are dropped silently, as are unknown kinds.
        if (event.ok() && event.atEnd()) listener.OnRemoteStatus(userId, status);
    } else if (kind == kPrivateMessage) {
        wire::PrivateMessageReceived message;
        wire::PrivateMessageReceived::Fields(message, event);
        if (event.ok() && event.atEnd()) listener.OnRemotePrivateMessage(message);
    } else if (kind == kConnected) {
        std::string userId;
        event.Text(userId, wire::kMaxNameLength);
        if (event.ok() && event.atEnd()) listener.OnConnectedElsewhere(userId);
    }
}

// A dead node's players are offline: their keys go, and every node (this one directly, the
// others through the channel) tells their friends.
void RedisPresenceDirectory::AnnounceOfflinePlayersOf(const std::string& node) {
    RedisReply players = redis.Command({"SMEMBERS", PlayersKey(node)});
    for (const RedisReply& player : players.elements) {
        RedisReply value = redis.Command({"GET", PresenceKey(player.text)});
        std::string at;
        PresenceStatus status;
        // The set can name a player who has since moved: if the dead node is n1 and the key says
        // n2, the player is online on n2 and the key stays.
        if (value.nil || !DecodePresence(value.text, at, status) || at != node) continue;
        redis.Command({"DEL", PresenceKey(player.text)});
        PublishStatus(player.text, PresenceStatus{});
        // Told directly because Receive ignores events that carry this node's own id.
        listener.OnRemoteStatus(player.text, PresenceStatus{});
    }
    // Deleted last, so an error partway through leaves the set there to be walked again.
    redis.Command({"DEL", PlayersKey(node)});
}

} // namespace dc::server
