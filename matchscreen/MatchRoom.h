#pragma once

#include <memory>
#include <string>
#include <vector>

namespace dc {

class World;

// The relay room as the match screen needs it beyond the in-match events (MatchRelay): who is in
// it, the background timeout, leaving it. The online side installs it for the world when a room
// is joined; offline there is none and the screen skips these steps.
class MatchRoom {
public:
    virtual ~MatchRoom() = default;
    // Nicknames (back-end ids) of the players now in the room, the local player included.
    virtual std::vector<std::string> PlayerNicknames() const = 0;
    // How long the relay connection survives while the application is in the background.
    virtual void SetBackgroundTimeout(float seconds) = 0;
    virtual void LeaveRoom() = 0;

    // The room of `world`, or nullptr offline.
    static std::shared_ptr<MatchRoom> Of(World& world);
    static void Install(World& world, std::shared_ptr<MatchRoom> room);
};

} // namespace dc
