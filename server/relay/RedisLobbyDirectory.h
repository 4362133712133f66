#pragma once

#include "server/redis/RedisConnection.h"
#include "server/relay/LobbyDirectory.h"

#include <functional>

namespace dc::server {

// The room directory shared by several relay nodes, in Redis under `prefix` (one prefix per
// application version): `PREFIX:rooms` maps a room name to its encoded listing, `PREFIX:order`
// to the sequence it got when first published, from the counter `PREFIX:sequence`, so that
// random joins fill the oldest room first whichever node holds it. `PREFIX:owner` names the node
// of each room: taken before the room is made, so that a name is unique in the whole cluster.
// Random joins read an index rather than every listing: `PREFIX:open` holds the rooms a random
// join may take (open, visible, listed, not full) by sequence, and `PREFIX:open:KEY=VALUE` those
// of them with that lobby-listed property, so a random join asks for lobby-listed properties.
// Rooms of a node that `isLive` denies are left out of every answer.
class RedisLobbyDirectory : public LobbyDirectory {
public:
    using LiveCheck = std::function<bool(const std::string& node)>;
    using Commands = std::vector<std::vector<std::string>>;

    RedisLobbyDirectory(RedisConnection& redis, std::string prefix, LiveCheck isLive = {});

    void Publish(const RoomListing& listing) override;
    void Withdraw(const std::string& name) override;
    std::vector<RoomListing> VisibleRooms() const override;
    std::optional<std::string> FindRandom(const wire::Properties& expected, int maxPlayers) const override;

    // What Publish and Withdraw send, for a caller that sends them itself; the listing has its
    // sequence.
    Commands PublishCommands(const RoomListing& listing) const;
    Commands WithdrawCommands(const std::string& name) const;
    // The oldest room a random join may take, with its node.
    std::optional<RoomListing> FindRandomListing(const wire::Properties& expected, int maxPlayers) const;

    // The next number of the cluster's order of creation: a room published with it keeps its
    // place (a listing without one gets the next number when first published).
    uint64_t NextSequence();
    // Takes the name for `node`; false when another node has it.
    bool Claim(const std::string& name, const std::string& node);
    // The node that has the name, if any; a dead node keeps its names until it is cleaned up.
    std::optional<std::string> Owner(const std::string& name) const;
    // The listing of one room of a live node.
    std::optional<RoomListing> Find(const std::string& name) const;
    // The names `node` has, with or without a listing.
    std::vector<std::string> NamesOf(const std::string& node) const;
    // Withdraws every room of `node` and returns what was listed of them (a name claimed for a
    // room not made yet comes back as an unlisted listing of that name).
    std::vector<RoomListing> ForgetNode(const std::string& node);

private:
    InMemoryLobbyDirectory Snapshot() const;
    bool Live(const std::string& node) const { return !isLive || isLive(node); }
    std::string IndexOf(const std::string& key, const wire::Value& value) const;

    RedisConnection& redis;
    std::string roomsKey, orderKey, sequenceKey, ownerKey, openKey;
    LiveCheck isLive;
};

} // namespace dc::server
