/*
 * Reads and updates the keyed texts stored for an account. A read is answered directly and shows
 * other players' entries only where they are public. An update is checked completely on the
 * calling thread, then done as one database write whose result reaches the caller later through
 * `answered`. Both report the account's data version, which goes up by one per update, however
 * many keys it names.
 */
#include "server/backend/ApiError.h"
#include "server/backend/Backend.h"
#include "server/backend/Request.h"

#include <memory>
#include <set>

namespace dc::server {
namespace {

constexpr size_t maxKeysPerUpdate = 25;
// Limits both the stored record and the list of keys that a read may ask for.
constexpr size_t maxKeysPerRecord = 100;
constexpr size_t maxKeyLength = 100;
// Compared with the string's size, so it counts bytes: a character that takes several bytes in
// UTF-8 uses up several.
constexpr size_t maxValueBytes = 10000;

ApiError DataLimitExceeded(const std::string& message) {
    return ApiError(400, "DataLimitExceeded", message);
}

void CheckKey(const std::string& key) {
    if (key.empty() || key.size() > maxKeyLength)
        throw DataLimitExceeded("Keys must be 1 to " + std::to_string(maxKeyLength) + " characters long.");
    // Read as unsigned char because std::isalnum is undefined for negative values, which a plain
    // char may hold for bytes above 127.
    for (unsigned char c : key)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.')
            throw DataLimitExceeded("Keys may hold only letters, digits, '_', '-' and '.'.");
}

// A missing permission means private. An update writes the permission along with the value, so
// rewriting a public key without naming a permission makes it private.
bool PublicPermission(const nlohmann::json& body) {
    std::optional<std::string> permission = OptionalString(body, "Permission", 1, 20);
    if (!permission || *permission == "Private") return false;
    if (*permission == "Public") return true;
    throw InvalidParams("Permission must be \"Public\" or \"Private\".");
}

} // namespace

nlohmann::json GetUserData(Backend& backend, const Call& call) {
    std::string playerId = OptionalString(call.body, "PlayFabId", 1, 100).value_or(call.playerId);
    // No set means no filter, so all visible keys are returned. An empty list gives an empty set,
    // which matches nothing: the answer then holds only the version.
    std::optional<std::set<std::string>> keys;
    if (auto found = call.body.find("Keys"); found != call.body.end() && !found->is_null()) {
        if (!found->is_array() || found->size() > maxKeysPerRecord)
            throw InvalidParams("Keys must be a list of at most " + std::to_string(maxKeysPerRecord) +
                                " texts.");
        keys.emplace();
        for (const auto& key : *found) {
            if (!key.is_string()) throw InvalidParams("Keys must be a list of texts.");
            keys->insert(key.get<std::string>());
        }
    }
    bool own = playerId == call.playerId;
    nlohmann::json data = nlohmann::json::object();
    int64_t version = 0;
    // The visibility test belongs in the join condition. In the WHERE clause it would drop the
    // only row of an account whose entries are all private, and another player's read would report
    // that the account does not exist.
    backend.database.Read([&](SqlSession& sql) {
        // One row with NULL keys for an account without (visible) data, none for no account.
        SqlRows rows = sql.Query("SELECT a.data_version, d.data_key, d.value, d.public, d.updated_ms "
                                 "FROM accounts a LEFT JOIN user_data d "
                                 "ON d.account_id = a.id AND (d.public = 1 OR $2 = 1) WHERE a.id = $1",
                                 {playerId, own ? 1 : 0});
        if (rows.empty()) throw ApiError(404, "AccountNotFound", "No account has this PlayFabId.");
        // The version comes from the account, so it is the same in all rows and the first one is
        // enough.
        version = rows[0].Int(0);
        for (const SqlRow& row : rows) {
            if (row.IsNull(1) || (keys && !keys->contains(row.Text(1)))) continue;
            data[row.Text(1)] = {{"Value", row.Text(2)},
                                 {"LastUpdated", FormatTime(row.Int(4))},
                                 {"Permission", row.Int(3) ? "Public" : "Private"}};
        }
    });
    return {{"Data", data}, {"DataVersion", version}};
}

void UpdateUserData(Backend& backend, const Call& call, Answered answered) {
    auto data = call.body.find("Data");
    if (data == call.body.end() || !data->is_object())
        throw InvalidParams("Data must be an object of key → text.");
    if (data->empty()) throw InvalidParams("Data names no key.");
    // Keys to be deleted count as well: 20 texts and 6 nulls make 26 and are refused.
    if (data->size() > maxKeysPerUpdate)
        throw DataLimitExceeded("At most " + std::to_string(maxKeysPerUpdate) +
                                " keys can be written at once.");
    // All entries are checked before anything is written, so one bad key refuses the whole update.
    for (const auto& [key, value] : data->items()) {
        CheckKey(key);
        if (!value.is_string() && !value.is_null())
            throw InvalidParams("The value of " + key + " must be a text or null.");
        if (value.is_string() && value.get_ref<const std::string&>().size() > maxValueBytes)
            throw DataLimitExceeded("The value of " + key + " is longer than " +
                                    std::to_string(maxValueBytes) + " bytes.");
    }
    int64_t isPublic = PublicPermission(call.body) ? 1 : 0;
    // Shared between the write, which fills it in, and the completion, which reads it after this
    // function has returned.
    auto version = std::make_shared<int64_t>(0);
    // The work holds its own copies of the player and the data, since it may run when the request
    // is gone.
    backend.database.WriteThen(
        [playerId = call.playerId, data = *data, isPublic, version](SqlSession& sql) {
            // Bumping the version first also locks the account's row against concurrent writers.
            // (Without RETURNING, which costs SQLite a temporary table.)
            sql.Query("UPDATE accounts SET data_version = data_version + 1 WHERE id = $1", {playerId});
            *version = sql.Query("SELECT data_version FROM accounts WHERE id = $1", {playerId}).at(0).Int(0);
            // One time for the whole update, so all keys written together show the same
            // LastUpdated.
            int64_t now = NowMillis();
            bool added = false;
            for (const auto& [key, value] : data.items()) {
                if (value.is_null()) {
                    // Deleting a key that does not exist is no error, and the version has gone up
                    // all the same.
                    sql.Query("DELETE FROM user_data WHERE account_id = $1 AND data_key = $2",
                              {playerId, key});
                    continue;
                }
                // The account's row is locked above, so no other write can add the key in between.
                std::vector<SqlParam> row = {playerId, key, value.get<std::string>(), isPublic, now};
                sql.Query("UPDATE user_data SET value = $3, public = $4, updated_ms = $5 "
                          "WHERE account_id = $1 AND data_key = $2",
                          row);
                // One changed row means that the key existed and is now updated. Otherwise it is
                // inserted with the same five parameters.
                if (sql.Changes() == 1) continue;
                sql.Query("INSERT INTO user_data (account_id, data_key, value, public, updated_ms) "
                          "VALUES ($1, $2, $3, $4, $5)",
                          row);
                // The count is taken after the whole update, so the order of its keys does not
                // matter. With 100 keys stored, adding one and deleting one ends at 100 and
                // passes; adding two and deleting one ends at 101 and is refused.
                added = true;
            }
            // Only a new key can take the record past its size.
            if (added &&
                sql.Query("SELECT COUNT(*) FROM user_data WHERE account_id = $1", {playerId}).at(0).Int(0) >
                    int64_t(maxKeysPerRecord))
                throw DataLimitExceeded("A record holds at most " + std::to_string(maxKeysPerRecord) +
                                        " keys.");
        },
        [version, answered = std::move(answered)](std::exception_ptr failure) {
            // After a failure the version is not reported, as the write that set it did not go
            // through.
            answered(failure, failure ? nlohmann::json() : nlohmann::json{{"DataVersion", *version}});
        },
        call.answersOn);
}

} // namespace dc::server
