#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dc::server {

// A relay token is "<playerId>.<expiresUnix>.<mac>" where mac is the base64url HMAC-SHA256, under the
// shared key, of appId, playerId and the expiry. The player id may not contain '.'.
std::string IssueRelayToken(std::string_view key, std::string_view appId, std::string_view playerId,
                            int64_t expiresUnix);

// Returns the player id of a well-formed, unexpired token signed with key for appId; nullopt otherwise.
std::optional<std::string> VerifyRelayToken(std::string_view key, std::string_view appId,
                                            std::string_view token, int64_t nowUnix);

} // namespace dc::server
