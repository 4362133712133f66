#include "server/relay/RedisLobbyDirectory.h"

#include "wire/Codec.h"

namespace dc::server {
namespace {

// A listing's fields but its sequence, which lives beside it.
template <class Listing>
void ListingFields(Listing& listing, auto& codec) {
    codec.Text(listing.name, wire::kMaxNameLength);
    codec.I32(listing.playerCount);
    codec.I32(listing.maxPlayers);
    codec.Bool(listing.isOpen);
    codec.Bool(listing.isVisible);
    codec.Bool(listing.isListed);
    codec.Props(listing.customProperties, wire::kMaxProperties);
    codec.List(listing.lobbyKeys, wire::kMaxLobbyKeys,
               [&](auto& key) { codec.Text(key, wire::kMaxNameLength); });
}

std::string Encode(const RoomListing& listing) {
    wire::Writer writer;
    ListingFields(listing, writer);
    if (writer.failed()) throw std::runtime_error("room listing over the wire limits: " + listing.name);
    wire::Bytes bytes = writer.take();
    return std::string(bytes.begin(), bytes.end());
}

std::optional<RoomListing> Decode(const std::string& text) {
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    wire::Reader reader(bytes);
    RoomListing listing;
    ListingFields(listing, reader);
    if (!reader.ok() || !reader.atEnd()) return std::nullopt;
    return listing;
}

} // namespace

RedisLobbyDirectory::RedisLobbyDirectory(RedisConnection& redis, std::string prefix)
    : redis(redis), roomsKey(prefix + ":rooms"), orderKey(prefix + ":order"),
      sequenceKey(prefix + ":sequence") {}

void RedisLobbyDirectory::Publish(const RoomListing& listing) {
    if (redis.Command({"HEXISTS", orderKey, listing.name}).integer == 0) {
        int64_t sequence = redis.Command({"INCR", sequenceKey}).integer;
        redis.Command({"HSETNX", orderKey, listing.name, std::to_string(sequence)});
    }
    redis.Command({"HSET", roomsKey, listing.name, Encode(listing)});
}

void RedisLobbyDirectory::Withdraw(const std::string& name) {
    redis.Command({"HDEL", roomsKey, name});
    redis.Command({"HDEL", orderKey, name});
}

// Every listing, read at once; the lobby's own rules then run on it in memory.
InMemoryLobbyDirectory RedisLobbyDirectory::Snapshot() const {
    RedisReply rooms = redis.Command({"HGETALL", roomsKey});
    RedisReply order = redis.Command({"HGETALL", orderKey});
    std::map<std::string, uint64_t> sequences;
    for (size_t i = 0; i + 1 < order.elements.size(); i += 2)
        sequences[order.elements[i].text] = std::stoull(order.elements[i + 1].text);
    InMemoryLobbyDirectory snapshot;
    for (size_t i = 0; i + 1 < rooms.elements.size(); i += 2) {
        std::optional<RoomListing> listing = Decode(rooms.elements[i + 1].text);
        // A listing withdrawn between the two reads has no sequence any more: it is gone.
        auto sequence = sequences.find(rooms.elements[i].text);
        if (!listing || sequence == sequences.end()) continue;
        listing->sequence = sequence->second;
        snapshot.Publish(*listing);
    }
    return snapshot;
}

std::vector<RoomListing> RedisLobbyDirectory::VisibleRooms() const {
    return Snapshot().VisibleRooms();
}

std::optional<std::string> RedisLobbyDirectory::FindRandom(const wire::Properties& expected,
                                                           int maxPlayers) const {
    return Snapshot().FindRandom(expected, maxPlayers);
}

} // namespace dc::server
