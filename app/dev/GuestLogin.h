#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace dc {

class World;

// Logs the device's guest into the back-end the world's BackendClient is configured for and
// loads the local player's record into GameManager: the guest identifier comes from the
// preference "unique_identifier" of the protected credential storage (created on first use), a new account
// gets its initial record and a "Guest" name. `done` gets true on success, false with a logged error
// otherwise. The development entry's stand-in for the login scene.
void LoginGuest(World& world, std::function<void(bool ok)> done);

// Runs the world's frames until `done` holds; false once `limit` of wall-clock time has passed.
// The services answer over loopback in real time, so the wait is bounded by the wall clock.
bool RunUntil(World& world, const std::function<bool()>& done, std::chrono::seconds limit);

} // namespace dc
