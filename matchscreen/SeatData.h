#pragma once

#include <memory>
#include <string>

namespace dc {

class PlayerObject;
struct Sprite;

// Creates a seat of the match and fills in its profile record: invented statistics for a
// computer seat (drawn from the device's local random source), the back-end's answer for a human
// (getPlayerDataRequest, which arrives in a later frame).
std::shared_ptr<PlayerObject> CreateSeat(std::string name, std::string id, std::shared_ptr<Sprite> avatar);

// Asks the back-end for the player's record and stores it in the seat when it arrives. Logs
// "Get player data request: " + id; a failure logs "Data updated error " + the message and
// leaves the record unset.
void getPlayerDataRequest(const std::shared_ptr<PlayerObject>& seat);

} // namespace dc
