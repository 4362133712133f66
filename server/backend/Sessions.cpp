/*
 * Issues, checks and ends session tickets, which are stored in the sessions table by digest and
 * cached in a map guarded by knownMutex. A new ticket passes through NewTicketAt, then Store
 * within a database write, then Stored once that write has succeeded. Use trusts the map alone
 * only for a ticket already seen in the same second; otherwise it reads the table, which is how a
 * ticket ended by another process is noticed here.
 */
#include "server/backend/Sessions.h"

#include "server/backend/Backend.h"
#include "server/common/Log.h"
#include "server/common/Random.h"

#include <future>

namespace dc::server {

std::optional<Sessions::Known> Sessions::KnownHere(const std::string& hash) {
    std::lock_guard lock(knownMutex);
    auto found = known.find(hash);
    if (found == known.end()) return std::nullopt;
    return found->second;
}

void Sessions::Remember(const std::string& hash, const std::string& playerId, int64_t nowSeconds) {
    std::lock_guard lock(knownMutex);
    // The map is only a cache, so emptying it when full costs later uses a table read, not their
    // tickets.
    if (known.size() >= maxKnown) known.clear();
    known.insert_or_assign(hash, Known{playerId, nowSeconds});
}

void Sessions::Forget(const std::vector<std::string>& hashes) {
    std::lock_guard lock(knownMutex);
    for (const std::string& hash : hashes)
        known.erase(hash);
}

Sessions::NewTicket Sessions::NewTicketAt(int64_t nowSeconds) {
    NewTicket made;
    made.ticket = RandomHex(32);
    made.hash = Sha256Hex(made.ticket);
    made.nowSeconds = nowSeconds;
    // Expired tickets are dropped now and then, so that abandoned ones do not pile up.
    made.sweep = ++createdSinceSweep % 4096 == 0;
    return made;
}

// Plain statements: SQLite gives a RETURNING clause, and an INSERT that reads its own table, a
// temporary table of its own, which costs more than the statement.
void Sessions::Store(SqlSession& sql, NewTicket& made) const {
    // Cleared first, so that running this again for the same ticket would not list digests twice.
    made.ended.clear();
    // An account without tickets gets position 1.
    int64_t position = sql.Query("SELECT COALESCE(MAX(position), 0) + 1 FROM sessions WHERE account_id = $1",
                                 {made.playerId})
                           .at(0)
                           .Int(0);
    sql.Query("INSERT INTO sessions (ticket_hash, account_id, position, last_use) VALUES ($1, $2, $3, $4)",
              {made.hash, made.playerId, position, made.nowSeconds});
    // Keeps the newest maxPerAccount tickets: with a limit of 3 and a new position of 10,
    // positions up to 7 go and 8, 9 and 10 stay. Their digests are collected before the delete
    // because Stored must drop them from the map.
    std::vector<SqlParam> pushedOut = {made.playerId, position - maxPerAccount};
    for (const SqlRow& row :
         sql.Query("SELECT ticket_hash FROM sessions WHERE account_id = $1 AND position <= $2", pushedOut))
        made.ended.push_back(row.Text(0));
    if (!made.ended.empty())
        sql.Query("DELETE FROM sessions WHERE account_id = $1 AND position <= $2", pushedOut);
    // Covers all accounts, with the same boundary as Use: a ticket idle for exactly idleSeconds
    // has expired.
    if (made.sweep) sql.Query("DELETE FROM sessions WHERE last_use <= $1", {made.nowSeconds - idleSeconds});
}

// Must follow a successful write: a remembered ticket that was never stored would pass Use for the
// rest of its second.
void Sessions::Stored(const NewTicket& made) {
    Forget(made.ended);
    Remember(made.hash, made.playerId, made.nowSeconds);
}

void Sessions::CreateThen(const std::string& playerId, int64_t nowSeconds, Created done, JobQueue* doneOn) {
    // Shared because both callbacks outlive this call: Store fills in the ended digests and the
    // completion reads them.
    auto made = std::make_shared<NewTicket>(NewTicketAt(nowSeconds));
    made->playerId = playerId;
    database.WriteThen([this, made](SqlSession& sql) { Store(sql, *made); },
                       [this, made, done = std::move(done)](std::exception_ptr failure) {
                           if (!failure) Stored(*made);
                           // Also called on failure, with a ticket that was not stored, so the
                           // receiver has to look at failure first.
                           done(failure, made->ticket);
                       },
                       doneOn);
}

// Blocks until the completion has run, which keeps the promise captured by reference alive. It
// must therefore not be called on the thread that is to run that completion. A failed write is
// rethrown by get.
std::string Sessions::Create(const std::string& playerId, int64_t nowSeconds) {
    std::promise<std::string> made;
    std::future<std::string> ticket = made.get_future();
    CreateThen(
        playerId, nowSeconds,
        [&made](std::exception_ptr failure, const std::string& ticket) {
            if (failure)
                made.set_exception(failure);
            else
                made.set_value(ticket);
        },
        nullptr);
    return ticket.get();
}

std::optional<std::string> Sessions::Use(const std::string& ticket, int64_t nowSeconds) {
    // Tickets are 64 hex characters; other lengths are refused without a digest or a read.
    if (ticket.size() != 64) return std::nullopt;
    std::string hash = Sha256Hex(ticket);
    std::optional<Known> here = KnownHere(hash);
    if (here && here->second == nowSeconds) return here->playerId;
    std::optional<SqlRow> found;
    database.Read([&](SqlSession& sql) {
        SqlRows rows = sql.Query("SELECT account_id, last_use FROM sessions WHERE ticket_hash = $1", {hash});
        if (!rows.empty()) found = rows.front();
    });
    if (!found) return std::nullopt;
    // Neither write is waited for: the answer does not depend on it, and a write lost with the
    // process only ends the ticket a little sooner (or leaves an expired one for the sweep). A
    // use here whose write is still under way counts.
    int64_t lastUse = found->Int(1);
    // Idle time runs from the later of the two records: with 1000 in the table and 1005 in the
    // map, it counts from 1005.
    if (nowSeconds - std::max(lastUse, here ? here->second : lastUse) >= idleSeconds) {
        WriteUnwaited([hash, lastUse](SqlSession& sql) {
            // Matches only the last_use read above, so a ticket refreshed in the meantime is not
            // deleted.
            sql.Query("DELETE FROM sessions WHERE ticket_hash = $1 AND last_use = $2", {hash, lastUse});
        });
        return std::nullopt;
    }
    // At most one write per ticket and second, however busy its client is.
    if (lastUse < nowSeconds)
        WriteUnwaited([hash, nowSeconds](SqlSession& sql) {
            // The condition keeps a late write from moving last_use backwards.
            sql.Query("UPDATE sessions SET last_use = $2 WHERE ticket_hash = $1 AND last_use < $2",
                      {hash, nowSeconds});
        });
    Remember(hash, found->Text(0), nowSeconds);
    return found->Text(0);
}

void Sessions::WriteUnwaited(std::function<void(SqlSession&)> work) {
    database.WriteThen(std::move(work), [](std::exception_ptr failure) {
        if (!failure) return;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            LogEvent("warn", "ticket_use_not_stored", {{"reason", e.what()}});
        }
    });
}

void Sessions::EndAll(const std::string& playerId) {
    std::vector<std::string> ended;
    database.Write([&](SqlSession& sql) {
        ended.clear();
        for (const SqlRow& row :
             sql.Query("DELETE FROM sessions WHERE account_id = $1 RETURNING ticket_hash", {playerId}))
            ended.push_back(row.Text(0));
    });
    // Done after the delete: forgotten earlier, a ticket could be read from its remaining row and
    // remembered again.
    Forget(ended);
}

} // namespace dc::server
