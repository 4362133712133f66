#pragma once

#include "wire/SessionMessages.h"

#include <optional>
#include <string>

namespace dc::server {

// Custom authentication shared by the relay and the chat service: the "Token" parameter must be
// a valid relay token of the player named by "username" (and by the user id, when one is given).
// Returns that player id, or nullopt.
std::optional<std::string> AuthenticatedPlayer(const wire::Authenticate& request, const std::string& tokenKey,
                                               const std::string& appId);

} // namespace dc::server
