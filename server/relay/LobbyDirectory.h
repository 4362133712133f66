#pragma once

#include "wire/Value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dc::server {

// What the lobby knows of one room.
struct RoomListing {
    std::string name;
    uint64_t sequence = 0; // creation order; random joins fill the oldest match first
    int playerCount = 0;
    int maxPlayers = 0; // 0: no limit
    bool isOpen = true;
    bool isVisible = true;
    bool isListed = true; // unlisted: in no room list and no random join
    wire::Properties customProperties;
    std::vector<std::string> lobbyKeys;
    std::string node; // the relay node that holds the room, in a cluster's shared directory

    bool full() const { return maxPlayers != 0 && playerCount >= maxPlayers; }
};

// The room directory of one application version. It is the seam for several relay nodes: a
// shared back end would implement it; this process uses the in-memory one.
class LobbyDirectory {
public:
    virtual ~LobbyDirectory() = default;
    virtual void Publish(const RoomListing& listing) = 0; // insert or replace by name
    virtual void Withdraw(const std::string& name) = 0;
    // The visible, listed rooms: what a lobby shows.
    virtual std::vector<RoomListing> VisibleRooms() const = 0;
    // The oldest open, visible, listed, not full room whose properties include every expected one;
    // maxPlayers 0 accepts any maximum.
    virtual std::optional<std::string> FindRandom(const wire::Properties& expected, int maxPlayers) const = 0;
};

class InMemoryLobbyDirectory : public LobbyDirectory {
public:
    void Publish(const RoomListing& listing) override;
    void Withdraw(const std::string& name) override;
    std::vector<RoomListing> VisibleRooms() const override;
    std::optional<std::string> FindRandom(const wire::Properties& expected, int maxPlayers) const override;

private:
    std::map<std::string, RoomListing> rooms_;
};

} // namespace dc::server
