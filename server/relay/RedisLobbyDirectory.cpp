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
    codec.Text(listing.node, wire::kMaxNameLength);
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

RedisLobbyDirectory::RedisLobbyDirectory(RedisConnection& redis, std::string prefix, LiveCheck isLive)
    : redis(redis), roomsKey(prefix + ":rooms"), orderKey(prefix + ":order"),
      sequenceKey(prefix + ":sequence"), ownerKey(prefix + ":owner"), isLive(std::move(isLive)) {}

uint64_t RedisLobbyDirectory::NextSequence() {
    return uint64_t(redis.Command({"INCR", sequenceKey}).integer);
}

// One round trip: a room is published every time a player comes or goes.
void RedisLobbyDirectory::Publish(const RoomListing& listing) {
    uint64_t sequence = listing.sequence != 0 ? listing.sequence : NextSequence();
    redis.Pipeline({{"HSETNX", orderKey, listing.name, std::to_string(sequence)},
                    {"HSET", roomsKey, listing.name, Encode(listing)}});
}

void RedisLobbyDirectory::Withdraw(const std::string& name) {
    redis.Pipeline({{"HDEL", roomsKey, name}, {"HDEL", orderKey, name}, {"HDEL", ownerKey, name}});
}

bool RedisLobbyDirectory::Claim(const std::string& name, const std::string& node) {
    if (redis.Command({"HSETNX", ownerKey, name, node}).integer == 1) return true;
    RedisReply owner = redis.Command({"HGET", ownerKey, name});
    if (owner.nil) return Claim(name, node); // withdrawn between the two commands
    if (owner.text == node) return true;
    if (Live(owner.text)) return false;
    // A dead node's name, not yet cleaned up: free again.
    ForgetNode(owner.text);
    return redis.Command({"HSETNX", ownerKey, name, node}).integer == 1;
}

std::optional<std::string> RedisLobbyDirectory::Owner(const std::string& name) const {
    RedisReply owner = redis.Command({"HGET", ownerKey, name});
    if (owner.nil) return std::nullopt;
    return owner.text;
}

std::optional<RoomListing> RedisLobbyDirectory::Find(const std::string& name) const {
    RedisReply encoded = redis.Command({"HGET", roomsKey, name});
    if (encoded.nil) return std::nullopt;
    std::optional<RoomListing> listing = Decode(encoded.text);
    if (!listing || !Live(listing->node)) return std::nullopt;
    return listing;
}

std::vector<std::string> RedisLobbyDirectory::NamesOf(const std::string& node) const {
    RedisReply owners = redis.Command({"HGETALL", ownerKey});
    std::vector<std::string> names;
    for (size_t i = 0; i + 1 < owners.elements.size(); i += 2)
        if (owners.elements[i + 1].text == node) names.push_back(owners.elements[i].text);
    return names;
}

std::vector<RoomListing> RedisLobbyDirectory::ForgetNode(const std::string& node) {
    std::vector<RoomListing> forgotten;
    for (const std::string& name : NamesOf(node)) {
        RedisReply encoded = redis.Command({"HGET", roomsKey, name});
        std::optional<RoomListing> listing = encoded.nil ? std::nullopt : Decode(encoded.text);
        if (!listing) {
            listing.emplace();
            listing->name = name;
            listing->isListed = false;
        }
        forgotten.push_back(*listing);
        Withdraw(name);
    }
    return forgotten;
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
        if (!listing || sequence == sequences.end() || !Live(listing->node)) continue;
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
