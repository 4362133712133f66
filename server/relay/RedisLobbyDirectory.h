#pragma once

#include "server/redis/RedisConnection.h"
#include "server/relay/LobbyDirectory.h"

namespace dc::server {

// The room directory shared by several relay nodes, in Redis under `prefix` (one prefix per
// application version): `PREFIX:rooms` maps a room name to its encoded listing, `PREFIX:order`
// to the sequence it got when first published, from the counter `PREFIX:sequence`, so that
// random joins fill the oldest room first whichever node holds it.
class RedisLobbyDirectory : public LobbyDirectory {
public:
    RedisLobbyDirectory(RedisConnection& redis, std::string prefix);

    void Publish(const RoomListing& listing) override;
    void Withdraw(const std::string& name) override;
    std::vector<RoomListing> VisibleRooms() const override;
    std::optional<std::string> FindRandom(const wire::Properties& expected, int maxPlayers) const override;

private:
    InMemoryLobbyDirectory Snapshot() const;

    RedisConnection& redis;
    std::string roomsKey, orderKey, sequenceKey;
};

} // namespace dc::server
