#pragma once

#include <functional>
#include <string>

namespace dc {

class World;

// Asks the back-end for a relay token and connects the world's relay client with it (user id and
// nickname: the logged-in back-end id); `done` gets true once connecting has begun (the lobby
// follows: PlayFabManager::isInLobby), false with a logged error. The development entry's
// stand-in for the login scene's relay step.
void ConnectRelay(World& world, const std::string& host, int port, std::function<void(bool ok)> done);

} // namespace dc
