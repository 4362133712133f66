#include "server/backend/Sessions.h"

#include "server/backend/Backend.h"
#include "server/common/Random.h"

namespace dc::server {

std::string Sessions::Create(const std::string& playerId, int64_t nowSeconds) {
    std::string ticket = RandomHex(32);
    // Expired tickets are dropped now and then, so that abandoned ones do not pile up.
    bool sweep = ++createdSinceSweep % 4096 == 0;
    database.Write([&](SqlSession& sql) {
        int64_t position =
            sql.Query("SELECT COALESCE(MAX(position), 0) + 1 FROM sessions WHERE account_id = $1", {playerId})
                .at(0)
                .Int(0);
        sql.Query(
            "INSERT INTO sessions (ticket_hash, account_id, position, last_use) VALUES ($1, $2, $3, $4)",
            {Sha256Hex(ticket), playerId, position, nowSeconds});
        sql.Query("DELETE FROM sessions WHERE account_id = $1 AND position <= $2",
                  {playerId, position - maxPerAccount});
        if (sweep) sql.Query("DELETE FROM sessions WHERE last_use <= $1", {nowSeconds - idleSeconds});
    });
    return ticket;
}

std::optional<std::string> Sessions::Use(const std::string& ticket, int64_t nowSeconds) {
    if (ticket.size() != 64) return std::nullopt;
    std::string hash = Sha256Hex(ticket);
    std::optional<SqlRow> found;
    database.Read([&](SqlSession& sql) {
        SqlRows rows = sql.Query("SELECT account_id, last_use FROM sessions WHERE ticket_hash = $1", {hash});
        if (!rows.empty()) found = rows.front();
    });
    if (!found) return std::nullopt;
    int64_t lastUse = found->Int(1);
    if (nowSeconds - lastUse >= idleSeconds) {
        database.Write([&](SqlSession& sql) {
            sql.Query("DELETE FROM sessions WHERE ticket_hash = $1 AND last_use = $2", {hash, lastUse});
        });
        return std::nullopt;
    }
    // At most one write per ticket and second, however busy its client is.
    if (lastUse < nowSeconds)
        database.Write([&](SqlSession& sql) {
            sql.Query("UPDATE sessions SET last_use = $2 WHERE ticket_hash = $1 AND last_use < $2",
                      {hash, nowSeconds});
        });
    return found->Text(0);
}

void Sessions::EndAll(const std::string& playerId) {
    database.Write(
        [&](SqlSession& sql) { sql.Query("DELETE FROM sessions WHERE account_id = $1", {playerId}); });
}

} // namespace dc::server
