/*
 * Builds a match seat and gets its profile record: a computer seat has one on return, while a
 * human seat gets it later through a callback, so readers must allow for it being unset.
 */
#include "matchscreen/SeatData.h"

#include "account/MyPlayerData.h"
#include "engine/core/World.h"
#include "match/PlayerObject.h"
#include "platform/backend/BackendClient.h"

namespace dc {

std::shared_ptr<PlayerObject> CreateSeat(std::string name, std::string id, std::shared_ptr<Sprite> avatar) {
    auto seat = std::make_shared<PlayerObject>(std::move(name), std::move(id), std::move(avatar));
    if (seat->isBot)
        seat->data = std::make_shared<MyPlayerData>(
            PlayerObject::InventedBotStatistics(World::current()->random()), false);
    else
        getPlayerDataRequest(seat);
    return seat;
}

void getPlayerDataRequest(const std::shared_ptr<PlayerObject>& seat) {
    World& world = *World::current();
    world.log().Info("Get player data request: " + seat->id);
    // The pending request holds a weak reference, so a late answer neither keeps a dropped seat
    // alive nor writes to it.
    std::weak_ptr<PlayerObject> weak = seat;
    BackendClient::Current().GetUserData(
        seat->id,
        [weak](const UserDataMap& data) {
            if (auto alive = weak.lock()) alive->data = std::make_shared<MyPlayerData>(data, false);
        },
        [&world](const BackendError& error) {
            world.log().Info("Data updated error " + error.errorMessage);
        });
}

} // namespace dc
