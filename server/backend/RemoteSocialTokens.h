#pragma once

#include "server/backend/SocialTokenChecker.h"

#include <string>

namespace dc::server {

// Asks the social network's stand-in at `socialUrl` ("http://host:port") who a token belongs to
// (GET /debug_token), at most five seconds per check.
class RemoteSocialTokens : public SocialTokenChecker {
public:
    explicit RemoteSocialTokens(std::string socialUrl) : socialUrl_(std::move(socialUrl)) {}
    std::optional<std::string> UserOfToken(const std::string& accessToken) override;

private:
    std::string socialUrl_;
};

} // namespace dc::server
