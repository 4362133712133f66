/*
 * Answers the requests that list, add and remove a player's friends. Each handler takes the acting
 * player from call.playerId, not from the body, and does its work in one database read or write. A
 * friendship is a row in one direction, so a change touches the caller's list and leaves the other
 * player's alone. Refusals leave as ApiError exceptions.
 */
#include "server/backend/ApiError.h"
#include "server/backend/Backend.h"
#include "server/backend/Request.h"

namespace dc::server {

nlohmann::json GetFriendsList(Backend& backend, const Call& call) {
    // The flag only decides whether the social id is filled in; the same friends are listed either
    // way.
    bool includeSocial = OptionalBool(call.body, "IncludeFacebookFriends", false);
    nlohmann::json friends = nlohmann::json::array();
    backend.database.Read([&](SqlSession& sql) {
        SqlRows rows = sql.Query("SELECT f.friend_id, a.display_name, a.social_id FROM friends f "
                                 "JOIN accounts a ON a.id = f.friend_id WHERE f.account_id = $1 "
                                 "ORDER BY f.position, f.friend_id",
                                 {call.playerId});
        for (const SqlRow& row : rows)
            friends.push_back({{"FriendPlayFabId", row.Text(0)},
                               {"TitleDisplayName", row.IsNull(1) ? "" : row.Text(1)},
                               {"FacebookId", includeSocial && !row.IsNull(2) ? row.Text(2) : ""}});
    });
    return {{"Friends", friends}};
}

nlohmann::json AddFriend(Backend& backend, const Call& call) {
    std::string friendId = RequireString(call.body, "FriendPlayFabId", 1, 100);
    if (friendId == call.playerId)
        throw ApiError(400, "InvalidFriend", "You cannot add yourself as a friend.");
    backend.database.Write([&](SqlSession& sql) {
        if (sql.Query("SELECT 1 FROM accounts WHERE id = $1", {friendId}).empty())
            throw ApiError(404, "AccountNotFound", "No account has this PlayFabId.");
        // The new friend goes to the end of the list: the first gets position 1, and after
        // positions 1, 2 and 4 the next gets 5. A friend already listed inserts nothing, so
        // Changes() is 0 and the 409 below follows.
        sql.Query("INSERT INTO friends (account_id, friend_id, added_ms, position) VALUES ($1, $2, $3, "
                  "(SELECT COALESCE(MAX(position), 0) + 1 FROM friends WHERE account_id = $1)) "
                  "ON CONFLICT (account_id, friend_id) DO NOTHING",
                  {call.playerId, friendId, NowMillis()});
        if (sql.Changes() != 1)
            throw ApiError(409, "UsersAlreadyFriends", "This player is already your friend.");
    });
    return {{"Created", true}};
}

nlohmann::json RemoveFriend(Backend& backend, const Call& call) {
    std::string friendId = RequireString(call.body, "FriendPlayFabId", 1, 100);
    backend.database.Write([&](SqlSession& sql) {
        sql.Query("DELETE FROM friends WHERE account_id = $1 AND friend_id = $2", {call.playerId, friendId});
        // No deleted row means the friend was not listed, so a repeated removal gets this error.
        if (sql.Changes() != 1)
            throw ApiError(409, "FriendNotFound", "This player is not on your friends list.");
    });
    return nlohmann::json::object();
}

} // namespace dc::server
