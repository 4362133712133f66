/*
 * Keeps accounts, app requests and shared links in three SQL tables, which the constructor creates
 * through the migrations before any query can run. Every method does its work in one Read or Write
 * call on the shared database and copies the rows out into plain structs. The store holds no state
 * of its own besides the database reference, so the database has to outlive it.
 */
#include "server/social/SocialStore.h"

#include "server/common/Migrations.h"
#include "server/common/Random.h"

#include <chrono>

namespace dc::server {

namespace {

// Wall-clock time, because the values are stored and have to stay comparable after a restart.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A request's key is the pair (id, to_id), so one id can cover several recipients with a row for
// each.
const std::vector<std::string>& SocialMigrations() {
    static const std::vector<std::string> migrations = {
        "CREATE TABLE social_accounts (id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE, created_ms BIGINT NOT "
        "NULL)",
        "CREATE TABLE social_requests (id TEXT NOT NULL, from_id TEXT NOT NULL, to_id TEXT NOT NULL,"
        " message TEXT NOT NULL, created_ms BIGINT NOT NULL, PRIMARY KEY (id, to_id))",
        "CREATE TABLE social_posts (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, link TEXT NOT NULL,"
        " created_ms BIGINT NOT NULL)",
    };
    return migrations;
}

// Reads by position: a query that feeds this must select id first, then name.
SocialAccount AccountOf(const SqlRow& row) {
    return {row.Text(0), row.Text(1)};
}

} // namespace

SocialStore::SocialStore(Database& database) : database_(database) {
    ApplyMigrations(database_, "social", SocialMigrations());
}

// The insert does nothing when the name exists, and the select then finds the row whoever wrote
// it, so the new id is simply dropped. The remainder is below 9000000000000000, which keeps ids
// between 1000000000000000 and 9999999999999999.
SocialAccount SocialStore::AccountNamed(const std::string& name) {
    std::optional<SocialAccount> account;
    // Two first logins with one name meet at the unique column: both get the same account.
    database_.Write([&](SqlSession& sql) {
        // Sixteen digits, like the identifiers of the real network.
        std::string id =
            std::to_string(1000000000000000 + std::stoll(RandomHex(6), nullptr, 16) % 9000000000000000);
        sql.Query("INSERT INTO social_accounts (id, name, created_ms) VALUES ($1, $2, $3) ON CONFLICT (name) "
                  "DO NOTHING",
                  {id, name, NowMs()});
        account = AccountOf(sql.Query("SELECT id, name FROM social_accounts WHERE name = $1", {name}).at(0));
    });
    return *account;
}

std::optional<SocialAccount> SocialStore::Find(const std::string& id) {
    std::optional<SocialAccount> account;
    database_.Read([&](SqlSession& sql) {
        SqlRows rows = sql.Query("SELECT id, name FROM social_accounts WHERE id = $1", {id});
        if (!rows.empty()) account = AccountOf(rows[0]);
    });
    return account;
}

std::vector<SocialAccount> SocialStore::Accounts() {
    std::vector<SocialAccount> accounts;
    database_.Read([&](SqlSession& sql) {
        // The id breaks ties between accounts created in the same millisecond, so the order is
        // stable.
        for (const SqlRow& row : sql.Query("SELECT id, name FROM social_accounts ORDER BY created_ms, id"))
            accounts.push_back(AccountOf(row));
    });
    return accounts;
}

// All recipients share the one id returned. A recipient listed twice gets one row, and an empty
// list stores nothing but still returns an id. Whether the recipients exist is not checked here.
std::string SocialStore::AddRequest(const std::string& fromId, const std::vector<std::string>& toIds,
                                    const std::string& message) {
    const std::string id = RandomHex(8);
    database_.Write([&](SqlSession& sql) {
        for (const std::string& toId : toIds)
            sql.Query("INSERT INTO social_requests (id, from_id, to_id, message, created_ms) VALUES ($1, $2, "
                      "$3, $4, $5)"
                      " ON CONFLICT (id, to_id) DO NOTHING",
                      {id, fromId, toId, message, NowMs()});
    });
    return id;
}

std::vector<SocialRequest> SocialStore::RequestsTo(const std::string& toId) {
    std::vector<SocialRequest> requests;
    database_.Read([&](SqlSession& sql) {
        for (const SqlRow& row :
             sql.Query("SELECT id, from_id, to_id, message FROM social_requests WHERE to_id = $1"
                       " ORDER BY created_ms",
                       {toId}))
            requests.push_back({row.Text(0), row.Text(1), row.Text(2), row.Text(3)});
    });
    return requests;
}

// The id reads as the user's id, an underscore and a random part, so it shows whose post it is.
std::string SocialStore::AddPost(const std::string& userId, const std::string& link) {
    const std::string id = userId + "_" + RandomHex(8);
    database_.Write([&](SqlSession& sql) {
        sql.Query("INSERT INTO social_posts (id, user_id, link, created_ms) VALUES ($1, $2, $3, $4)",
                  {id, userId, link, NowMs()});
    });
    return id;
}

} // namespace dc::server
