/*
 * Serves account calls for the player in call.playerId: linking a social-network user, changing
 * the display name and issuing a relay token. Input is checked before anything is stored or
 * issued, and a refusal leaves as a thrown ApiError. The account changes run inside
 * database.Write.
 */
#include "server/backend/ApiError.h"
#include "server/backend/Backend.h"
#include "server/backend/Request.h"
#include "server/common/RelayToken.h"

namespace dc::server {

nlohmann::json LinkFacebookAccount(Backend& backend, const Call& call) {
    std::string accessToken = RequireString(call.body, "AccessToken", 1, 4096);
    bool forceLink = OptionalBool(call.body, "ForceLink", false);
    // Resolved ahead of the Write, so a token that is not accepted ends in a 401 before any SQL
    // runs.
    std::optional<std::string> socialUser = backend.social.UserOfToken(accessToken);
    if (!socialUser)
        throw ApiError(401, "InvalidSocialToken", "The social network did not accept the access token.");
    backend.database.Write([&](SqlSession& sql) {
        SqlRows owners = sql.Query("SELECT id FROM accounts WHERE social_id = $1", {*socialUser});
        // Linking the same user again succeeds without a change; this leaves only the lambda, and
        // the call still answers with an empty object.
        if (!owners.empty() && owners[0].Text(0) == call.playerId) return;
        if (!owners.empty()) {
            if (!forceLink)
                throw ApiError(409, "LinkedAccountAlreadyClaimed",
                               "This social-network user is already linked to another account.");
            // The old owner lets go first, so the two accounts never hold the same user. If A
            // holds X and B links X with ForceLink, A's social_id becomes NULL and then B's
            // becomes X.
            sql.Query("UPDATE accounts SET social_id = NULL WHERE social_id = $1", {*socialUser});
        }
        // Also replaces any other social user this account was linked to before.
        sql.Query("UPDATE accounts SET social_id = $1 WHERE id = $2", {*socialUser, call.playerId});
    });
    return nlohmann::json::object();
}

nlohmann::json UpdateUserTitleDisplayName(Backend& backend, const Call& call) {
    auto name = call.body.find("DisplayName");
    if (name == call.body.end() || !name->is_string()) throw InvalidParams("DisplayName is required.");
    // The limit applies to CharacterCount's result, not to the string's size(), which counts
    // bytes.
    size_t length = CharacterCount(name->get_ref<const std::string&>());
    if (length < 1 || length > 25)
        throw ApiError(400, "InvalidDisplayName", "The display name must be 1 to 25 characters long.");
    backend.database.Write([&](SqlSession& sql) {
        sql.Query("UPDATE accounts SET display_name = $1 WHERE id = $2",
                  {name->get<std::string>(), call.playerId});
    });
    return {{"DisplayName", *name}};
}

nlohmann::json GetPhotonAuthenticationToken(Backend& backend, const Call& call) {
    std::string appId = RequireString(call.body, "PhotonApplicationId", 1, 100);
    size_t first = appId.find_first_not_of(" \t\r\n");
    size_t last = appId.find_last_not_of(" \t\r\n");
    // Trims both ends, so " abc\n" becomes "abc". An id of whitespace alone has no first position,
    // and calling substr with npos would throw.
    appId = first == std::string::npos ? "" : appId.substr(first, last - first + 1);
    if (appId != backend.options.relayAppId)
        throw ApiError(400, "InvalidPhotonAppId",
                       "PhotonApplicationId does not name this server's relay application.");
    // The expiry is an absolute time in seconds: issued at 1000 with relayTokenSeconds of 600, it
    // is 1600.
    std::string token = IssueRelayToken(backend.options.relayTokenKey, appId, call.playerId,
                                        NowSeconds() + backend.options.relayTokenSeconds);
    return {{"PhotonCustomAuthenticationToken", token}};
}

} // namespace dc::server
