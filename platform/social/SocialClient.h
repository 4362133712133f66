#pragma once

#include "platform/http/HttpClient.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace dc {

// The access token of the logged-in social-network user. The token text is a credential: it is
// never logged or shown.
struct SocialAccessToken {
    std::string userId;
    std::string tokenString;
};

// An answer of the social network's graph: the JSON body, or the error text.
struct SocialGraphResult {
    std::string error; // empty on success
    nlohmann::json result;
};

// The client of the social-network stand-in (server/social). Non-blocking: answers arrive from
// inside Service(), which the owner calls once per frame.
class SocialClient {
public:
    using GraphCallback = std::function<void(const SocialGraphResult&)>;

    // The service's address ("http://127.0.0.1:PORT"); empty: every request fails.
    void Configure(std::string baseUrl);
    bool IsConfigured() const { return !baseUrl_.empty(); }

    // The login step: logs in to the account of that name, creating it when it is new, with
    // the read permissions asked. `done` gets the token, or none and the reason.
    void
    LogInWithReadPermissions(const std::string& accountName, const std::vector<std::string>& permissions,
                             std::function<void(std::optional<SocialAccessToken>, std::string error)> done);
    void LogOut() { token_.reset(); }
    bool IsLoggedIn() const { return token_.has_value(); }
    const std::optional<SocialAccessToken>& CurrentAccessToken() const { return token_; }

    // The names of the accounts the stand-in knows, for the login dialog.
    void ListAccounts(std::function<void(std::vector<std::string>)> done);
    // A graph query ("me?fields=name", "/me/invitable_friends") with the current token.
    void API(const std::string& query, GraphCallback callback);
    // App requests (invitations) to the given users.
    void AppRequest(const std::string& message, const std::vector<std::string>& to, GraphCallback callback);
    // The share dialog: posts `link`; the result carries "post_id".
    void ShareLink(const std::string& link, GraphCallback callback);
    // Downloads `url` (the profile picture); `done` gets the bytes, or none.
    void Download(const std::string& url, std::function<void(std::optional<std::string>)> done);

    void Service() { http_.Pump(); }

private:
    void Send(HttpRequest request, GraphCallback callback);

    std::string baseUrl_;
    std::optional<SocialAccessToken> token_;
    HttpClient http_;
};

} // namespace dc
