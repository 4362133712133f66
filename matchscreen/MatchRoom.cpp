/*
 * Keeps one shared room for each world in a file-local singleton; Of returns an empty pointer
 * until Install has stored one.
 */
#include "matchscreen/MatchRoom.h"

#include "engine/core/World.h"

namespace dc {

namespace {
struct InstalledRoom {
    std::shared_ptr<MatchRoom> room;
};
} // namespace

std::shared_ptr<MatchRoom> MatchRoom::Of(World& world) {
    return world.singleton<InstalledRoom>().room;
}

void MatchRoom::Install(World& world, std::shared_ptr<MatchRoom> room) {
    world.singleton<InstalledRoom>().room = std::move(room);
}

} // namespace dc
