/*
 * Checks a login by verifying its token and then comparing the player in the token with the names
 * the request gives.
 */
#include "server/common/Authentication.h"

#include "server/common/RelayToken.h"

#include <ctime>

namespace dc::server {

namespace {
std::string ParameterOf(const wire::Authenticate& m, const std::string& name) {
    // The first pair with this name wins; a missing one reads as an empty string.
    for (const auto& [key, value] : m.parameters)
        if (key == name) return value;
    return {};
}
} // namespace

std::optional<std::string> AuthenticatedPlayer(const wire::Authenticate& request, const std::string& tokenKey,
                                               const std::string& appId) {
    std::string username = ParameterOf(request, "username");
    std::optional<std::string> player =
        VerifyRelayToken(tokenKey, appId, ParameterOf(request, "Token"), std::time(nullptr));
    // A valid token is not enough: one issued for B with username A is refused. An empty user id
    // is skipped, not compared.
    if (!player || *player != username || (!request.userId.empty() && request.userId != username))
        return std::nullopt;
    return player;
}

} // namespace dc::server
