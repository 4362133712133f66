/*
 * Stores room listings in Redis so that several nodes share one directory. Publishing writes the
 * encoded listing, its place in the order and its index entries in one pipeline. A lobby's room
 * list reads all listings into an InMemoryLobbyDirectory, while a random join pages through one
 * index and tests each candidate with that same class. The indexes may name rooms that no longer
 * fit, so a listing is checked before it is returned, and outdated entries are removed during the
 * search. A node calls Claim for a name before it publishes the room.
 */
#include "server/relay/RedisLobbyDirectory.h"

#include "wire/Codec.h"

namespace dc::server {
namespace {

// A listing's fields but its sequence, which lives beside it.
template <class Listing>
void ListingFields(Listing& listing, auto& codec) {
    // Writer and Reader both go through these calls, so their order is the stored format. Nodes
    // that share a prefix must agree on it, or they cannot decode each other's listings.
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
    // Bytes left over mean that the text was written with another layout, so it is refused as much
    // as a short one.
    if (!reader.ok() || !reader.atEnd()) return std::nullopt;
    return listing;
}

} // namespace

RedisLobbyDirectory::RedisLobbyDirectory(RedisConnection& redis, std::string prefix, LiveCheck isLive)
    : redis(redis), roomsKey(prefix + ":rooms"), orderKey(prefix + ":order"),
      sequenceKey(prefix + ":sequence"), ownerKey(prefix + ":owner"), openKey(prefix + ":open"),
      isLive(std::move(isLive)) {}

uint64_t RedisLobbyDirectory::NextSequence() {
    // INCR counts from 1 when the key does not exist, which leaves 0 free to mean that a listing
    // has no sequence yet.
    return uint64_t(redis.Command({"INCR", sequenceKey}).integer);
}

// A room keeps the place in the order of its first listing.
void RedisLobbyDirectory::Publish(const RoomListing& listing) {
    RoomListing numbered = listing;
    if (numbered.sequence == 0) {
        RedisReply first = redis.Command({"HGET", orderKey, listing.name});
        numbered.sequence = first.nil ? NextSequence() : std::stoull(first.text);
    }
    redis.Pipeline(PublishCommands(numbered));
}

void RedisLobbyDirectory::Withdraw(const std::string& name) {
    redis.Pipeline(WithdrawCommands(name));
}

// The letter before the value keeps types apart: a bet of 500 is indexed under "bet=i500", the
// string "500" under "bet=s500".
std::string RedisLobbyDirectory::IndexOf(const std::string& key, const wire::Value& value) const {
    return openKey + ":" + key + "=" +
           (value.isString() ? "s" + value.asString() : "i" + std::to_string(value.asInt()));
}

// A room leaves the index of a lobby property whose value it changed only when a random join
// meets it there, or when it is withdrawn.
RedisLobbyDirectory::Commands RedisLobbyDirectory::PublishCommands(const RoomListing& listing) const {
    const std::string sequence = std::to_string(listing.sequence);
    // HSETNX leaves an existing number alone, so republishing does not move a room. The order is
    // written before the listing because Snapshot skips a listing that has no sequence.
    Commands commands{{"HSETNX", orderKey, listing.name, sequence},
                      {"HSET", roomsKey, listing.name, Encode(listing)}};
    const bool joinable = listing.isOpen && listing.isVisible && listing.isListed && !listing.full();
    // A room with the lobby key "bet" set to 500 goes into two indexes, the general one and that
    // of bet 500. A lobby key without a property adds none.
    std::vector<std::string> indexes{openKey};
    for (const std::string& key : listing.lobbyKeys)
        if (auto value = listing.customProperties.find(key); value != listing.customProperties.end())
            indexes.push_back(IndexOf(key, value->second));
    for (const std::string& index : indexes)
        commands.push_back(joinable ? std::vector<std::string>{"ZADD", index, sequence, listing.name}
                                    : std::vector<std::string>{"ZREM", index, listing.name});
    return commands;
}

// Dropping the owner entry frees the name for the next Claim. The property indexes are not
// touched, as the name alone does not tell which ones hold the room; FindRandomListing removes the
// name there when it finds no listing for it.
RedisLobbyDirectory::Commands RedisLobbyDirectory::WithdrawCommands(const std::string& name) const {
    return {{"HDEL", roomsKey, name},
            {"HDEL", orderKey, name},
            {"HDEL", ownerKey, name},
            {"ZREM", openKey, name}};
}

// HSETNX sets the owner only if there is none, so of two nodes asking at once just one gets 1. A
// node that already has the name is told true again.
bool RedisLobbyDirectory::Claim(const std::string& name, const std::string& node) {
    if (redis.Command({"HSETNX", ownerKey, name, node}).integer == 1) return true;
    RedisReply owner = redis.Command({"HGET", ownerKey, name});
    if (owner.nil) return Claim(name, node); // withdrawn between the two commands
    if (owner.text == node) return true;
    if (Live(owner.text)) return false;
    // A dead node's name, not yet cleaned up: free again.
    ForgetNode(owner.text);
    // Another node may have taken the freed name in the meantime, so HSETNX decides once more.
    return redis.Command({"HSETNX", ownerKey, name, node}).integer == 1;
}

std::optional<std::string> RedisLobbyDirectory::Owner(const std::string& name) const {
    RedisReply owner = redis.Command({"HGET", ownerKey, name});
    if (owner.nil) return std::nullopt;
    return owner.text;
}

// The sequence of the result stays 0, since the encoding leaves it out and the order is not read
// here. Publish then looks the number up again.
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
    // HGETALL answers with one flat list of name, value, name, value, hence the steps of two.
    for (size_t i = 0; i + 1 < owners.elements.size(); i += 2)
        if (owners.elements[i + 1].text == node) names.push_back(owners.elements[i].text);
    return names;
}

std::vector<RoomListing> RedisLobbyDirectory::ForgetNode(const std::string& node) {
    std::vector<RoomListing> forgotten;
    for (const std::string& name : NamesOf(node)) {
        RedisReply encoded = redis.Command({"HGET", roomsKey, name});
        std::optional<RoomListing> listing = encoded.nil ? std::nullopt : Decode(encoded.text);
        // A name without a readable listing must still be withdrawn, or it would stay taken by
        // this node.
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
    // The rooms are read before the order: a room first published between the two reads is then
    // merely absent, not met without its sequence.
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
    std::optional<RoomListing> listing = FindRandomListing(expected, maxPlayers);
    if (!listing) return std::nullopt;
    return listing->name;
}

// Walks the index of the first expected property (or of every joinable room) oldest first, a
// page at a time, and checks each listing against the whole request as the lobby's own rules
// do. Rooms the index still names but that are gone or no longer fit it are taken out of it.
std::optional<RoomListing> RedisLobbyDirectory::FindRandomListing(const wire::Properties& expected,
                                                                  int maxPlayers) const {
    constexpr int kPage = 32;
    const std::string index =
        expected.empty() ? openKey : IndexOf(expected.begin()->first, expected.begin()->second);
    for (int start = 0;; start += kPage) {
        RedisReply names = redis.Command(
            {"ZRANGE", index, std::to_string(start), std::to_string(start + kPage - 1), "WITHSCORES"});
        if (names.elements.empty()) return std::nullopt;
        // The command and the key come first, so name i is at get[i + 2]. In the ZRANGE answer the
        // same name is at 2 * i and its score, the sequence, at 2 * i + 1.
        std::vector<std::string> get{"HMGET", roomsKey};
        for (size_t i = 0; i + 1 < names.elements.size(); i += 2)
            get.push_back(names.elements[i].text);
        RedisReply listings = redis.Command(get);
        std::vector<std::string> stale;
        std::optional<RoomListing> found;
        // The index is sorted by sequence, so the first match is the oldest and the search can
        // stop there.
        for (size_t i = 0; i < listings.elements.size() && !found; ++i) {
            const std::string& name = get[i + 2];
            std::optional<RoomListing> listing =
                listings.elements[i].nil ? std::nullopt : Decode(listings.elements[i].text);
            if (!listing) {
                stale.push_back(name);
                continue;
            }
            listing->sequence = std::stoull(names.elements[2 * i + 1].text);
            InMemoryLobbyDirectory one;
            one.Publish(*listing);
            if (one.FindRandom(expected, maxPlayers) && Live(listing->node)) {
                found = std::move(listing);
            } else if (!expected.empty() && !one.FindRandom({*expected.begin()}, 0)) {
                stale.push_back(name); // no longer has the property of this index, or full
            }
        }
        if (!stale.empty()) {
            std::vector<std::string> remove{"ZREM", index};
            remove.insert(remove.end(), stale.begin(), stale.end());
            redis.Command(remove);
            // Removed entries pull the later ones forward. If 3 of the first 32 go, start becomes
            // -3 and the next page begins at 29, where the entry once at 32 now stands; without
            // this, three rooms would be passed over.
            start -= int(stale.size());
        }
        if (found) return found;
    }
}

} // namespace dc::server
