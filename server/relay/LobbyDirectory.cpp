/*
 * Holds room listings in a map by name and answers from it what a lobby shows and which room a
 * random join takes. RedisLobbyDirectory runs the same rules by filling such a map with listings
 * it has read.
 */
#include "server/relay/LobbyDirectory.h"

namespace dc::server {

void InMemoryLobbyDirectory::Publish(const RoomListing& listing) {
    rooms_[listing.name] = listing;
}

void InMemoryLobbyDirectory::Withdraw(const std::string& name) {
    rooms_.erase(name);
}

std::vector<RoomListing> InMemoryLobbyDirectory::VisibleRooms() const {
    std::vector<RoomListing> visible;
    for (const auto& [name, listing] : rooms_)
        if (listing.isVisible && listing.isListed) visible.push_back(listing);
    return visible;
}

std::optional<std::string> InMemoryLobbyDirectory::FindRandom(const wire::Properties& expected,
                                                              int maxPlayers) const {
    const RoomListing* best = nullptr;
    for (const auto& [name, listing] : rooms_) {
        if (!listing.isOpen || !listing.isVisible || !listing.isListed || listing.full()) continue;
        if (maxPlayers != 0 && listing.maxPlayers != maxPlayers) continue;
        bool matches = true;
        for (const auto& [key, value] : expected) {
            auto found = listing.customProperties.find(key);
            if (found == listing.customProperties.end() || found->second != value) {
                matches = false;
                break;
            }
        }
        // The map runs in name order, not by age, so every room is looked at: of two matches with
        // sequences 7 and 3, the second replaces the first.
        if (matches && (best == nullptr || listing.sequence < best->sequence)) best = &listing;
    }
    if (best == nullptr) return std::nullopt;
    return best->name;
}

} // namespace dc::server
