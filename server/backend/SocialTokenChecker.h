#pragma once

#include <optional>
#include <string>

namespace dc::server {

// Asks the social network who an access token belongs to. Called on the back-end's worker threads.
class SocialTokenChecker {
public:
    virtual ~SocialTokenChecker() = default;
    // The social network's user identifier of a valid token; nullopt when the network refuses it.
    virtual std::optional<std::string> UserOfToken(const std::string& accessToken) = 0;
};

// The checker used while no social network is configured: every token is refused.
class RefuseAllSocialTokens : public SocialTokenChecker {
public:
    std::optional<std::string> UserOfToken(const std::string&) override { return std::nullopt; }
};

} // namespace dc::server
