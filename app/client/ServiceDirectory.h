#pragma once

#include <optional>
#include <string>

namespace dc {

struct ClientServices;

// Asks the back-end at `backendUrl` where the relay, chat, maker's and social services are and
// fills `services` (blocking, at start-up, at most ten seconds). False with the reason in `error`.
bool FetchServiceDirectory(const std::string& backendUrl, ClientServices& services, std::string& error);

} // namespace dc
