/*
 * Runs the SQL behind the maker's users, balances, invitations, withdrawals, reports and settings.
 * The public methods open a Read or Write on the database and hand its session to the helpers in
 * the unnamed namespace, so several helpers can share one transaction. Balances go up through
 * AddToBalance and down through TakeFromBalance: ChangeBalance adds daily limits and a memory of
 * request ids around them, while Redeem and Withdraw call them directly. A refusal is a ReqCode
 * from a lambda that ends normally, not an exception, so writes made before it stay: refusals must
 * come before the writes or undo them.
 */
#include "server/maker/MakerStore.h"

#include "server/common/Migrations.h"
#include "server/common/Random.h"

namespace dc::maker {

using server::DatabaseError;
using server::SqlParam;
using server::SqlRow;
using server::SqlSession;

namespace {

// The order is a contract with ReadUser, which reads these columns by position 0 to 13. A column
// added or moved here must be added or moved there too.
constexpr const char* kUserColumns =
    "user_id, number, app_key, unique_id, invite_code, from_invite_code, black_list, blocked, "
    "warned, close_draw, invite_amount, invite_reward, created_at, last_login_at";

// Turns one row of kUserColumns into a MakerUser. Flags are stored as integers, and any value but
// 0 counts as set.
MakerUser ReadUser(const SqlRow& row) {
    MakerUser user;
    user.userId = row.Text(0);
    user.number = row.Int(1);
    user.appKey = row.Text(2);
    // unique_id and from_invite_code are the two columns that may be NULL. Both become an empty
    // string, so callers test for empty(), as Redeem does to see whether a code was already used.
    user.uniqueId = row.IsNull(3) ? "" : row.Text(3);
    user.inviteCode = row.Text(4);
    user.fromInviteCode = row.IsNull(5) ? "" : row.Text(5);
    user.inBlackList = row.Int(6) != 0;
    user.isBlock = row.Int(7) != 0;
    user.isWarn = row.Int(8) != 0;
    user.isCloseGlobalDraw = row.Int(9) != 0;
    user.inviteAmount = row.Int(10);
    user.inviteReward = row.Int(11);
    user.createdAt = row.Int(12);
    user.lastLoginAt = row.Int(13);
    return user;
}

// `where` is pasted into the statement as it stands, so it must be fixed text with its values
// passed in `params`. Callers filter on a unique column or pair of columns, so at most one row
// matches and taking the front one loses nothing.
std::optional<MakerUser> SelectUser(SqlSession& session, const std::string& where,
                                    const std::vector<SqlParam>& params) {
    auto rows =
        session.Query(std::string("SELECT ") + kUserColumns + " FROM maker_users WHERE " + where, params);
    if (rows.empty()) return std::nullopt;
    return ReadUser(rows.front());
}

// Eight characters without the look-alikes 0/O and 1/I, easy to type from a friend's screen.
std::string NewInviteCode() {
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string hex = server::RandomHex(8);
    std::string code;
    for (size_t i = 0; i < hex.size(); i += 2) {
        // Two hex digits make one byte, and its low five bits pick one of the 32 letters. "2a" is
        // 42, 42 & 31 is 10, which gives 'L'. Since 256 is a multiple of 32, each letter is
        // equally likely; an alphabet of another length would need another mask.
        code += kAlphabet[std::stoi(hex.substr(i, 2), nullptr, 16) & 31];
    }
    return code;
}

// A balance has no row until something is first added to it, so a missing row reads as 0. An
// unknown user therefore also has a balance of 0, not an error.
int64_t BalanceIn(SqlSession& session, const std::string& userId, const std::string& dataKey) {
    auto rows = session.Query("SELECT value FROM maker_balances WHERE user_id = $1 AND data_key = $2",
                              {userId, dataKey});
    return rows.empty() ? 0 : rows.front().Int(0);
}

// Changes are single statements, so concurrent writers (PostgreSQL runs them side by side)
// never lose one another's update.
void AddToBalance(SqlSession& session, const std::string& userId, const std::string& dataKey, int64_t delta) {
    // The first addition inserts `delta` as the whole value; later ones meet the conflict and add
    // to the stored value, so 1500 and then 500 give 2000. Nothing here stops a negative result,
    // which is why ApplyChange sends decreases to TakeFromBalance.
    session.Query(
        "INSERT INTO maker_balances (user_id, data_key, value) VALUES ($1, $2, $3) "
        "ON CONFLICT (user_id, data_key) DO UPDATE SET value = maker_balances.value + excluded.value",
        {userId, dataKey, delta});
}

// False (and nothing changed) when the balance is smaller than `amount`.
bool TakeFromBalance(SqlSession& session, const std::string& userId, const std::string& dataKey,
                     int64_t amount) {
    // Test and subtraction are one statement, so two withdrawals at once cannot both spend the
    // same amount. With 1000 stored, taking 1000 leaves 0, while taking 1001 matches no row.
    session.Query(
        "UPDATE maker_balances SET value = value - $3 WHERE user_id = $1 AND data_key = $2 AND value >= $3",
        {userId, dataKey, amount});
    // Changes() speaks of the statement just run, so no other query may come between. Taking 0
    // succeeds even for a user who has no balance row yet, where the update matches nothing.
    return session.Changes() > 0 || amount == 0;
}

// A column name cannot be a bound parameter, so SetFlag pastes it into its statement. Choosing it
// from these literals keeps outside text out of the SQL. A new AccountFlag needs a case here as
// well as a column.
const char* FlagColumn(AccountFlag flag) {
    switch (flag) {
    case AccountFlag::BlackList:
        return "black_list";
    case AccountFlag::Block:
        return "blocked";
    case AccountFlag::Warn:
        return "warned";
    case AccountFlag::CloseGlobalDraw:
        return "close_draw";
    }
    return "warned";
}

// The change itself; a refusal changes no balance.
// Counts `delta` against the day's amount of one row while it stays within `limit`.
bool CountAgainst(SqlSession& session, const char* table, const std::string& userId,
                  const std::string& dataKey, const std::string& source, int64_t day, int64_t delta,
                  int64_t limit) {
    // The row has to exist before the update below can match it, so the day's first change puts
    // one in at 0. DO NOTHING leaves an amount already counted as it is.
    std::string name = table;
    session.Query("INSERT INTO " + name +
                      " (user_id, data_key, source, day, amount) VALUES ($1, $2, $3, $4, 0) "
                      "ON CONFLICT (user_id, data_key, source, day) DO NOTHING",
                  {userId, dataKey, source, day});
    // The limit is tested in the same statement that adds, so concurrent changes cannot pass it
    // together. With 4000 counted and a limit of 5000, a delta of 1000 is accepted and reaches the
    // limit exactly; 1500 would make 5500 and matches no row.
    session.Query("UPDATE " + name +
                      " SET amount = amount + $5 WHERE user_id = $1 AND data_key = $2 "
                      "AND source = $3 AND day = $4 AND amount + $5 <= $6",
                  {userId, dataKey, source, day, delta, limit});
    return session.Changes() == 1;
}

// Decides and carries out one change inside the caller's transaction. Increases are counted
// against the daily limits before the balance is touched; a negative limit means that limit is not
// applied and not counted.
ReqCode ApplyChange(SqlSession& session, const std::string& userId, const std::string& dataKey, int64_t delta,
                    const std::string& source, int64_t day, DailyLimits limits) {
    // Decreases skip the daily limits altogether and neither use up nor give back any of the day's
    // amount. The sign is turned because TakeFromBalance expects a positive amount: -1500 takes
    // 1500.
    if (delta < 0)
        return TakeFromBalance(session, userId, dataKey, -delta) ? ReqCode::Success
                                                                 : ReqCode::InsufficientBalance;
    // The total has its own table: a source may be named anything, "*" too.
    if (limits.total >= 0 &&
        !CountAgainst(session, "maker_daily_totals", userId, dataKey, "", day, delta, limits.total))
        return ReqCode::ExceedsDailyLimit;
    // The total is already counted when the source's own limit is tested. With a total limit of
    // 5000, a source limit of 2000 and 1500 counted for the source, a delta of 1000 passes the
    // first test and fails this one.
    if (limits.source >= 0 &&
        !CountAgainst(session, "maker_daily", userId, dataKey, source, day, delta, limits.source)) {
        // The refusal does not roll the transaction back, so the total's share is taken off again
        // by hand. Without this, refused changes would use up the day's total. If no total limit
        // applied, nothing was counted and there is nothing to undo.
        if (limits.total >= 0)
            session.Query(
                "UPDATE maker_daily_totals SET amount = amount - $4 WHERE user_id = $1 AND data_key = $2 "
                "AND source = '' AND day = $3",
                {userId, dataKey, day, delta});
        return ReqCode::ExceedsDailyLimit;
    }
    AddToBalance(session, userId, dataKey, delta);
    return ReqCode::Success;
}

} // namespace

// The tables are created or brought up to date before any other method can run. Only a reference
// is kept, so the database must outlive the store.
MakerStore::MakerStore(server::Database& database) : database_(database) {
    Migrate();
}

// Some rules of the store live in these constraints. UNIQUE (app_key, unique_id) stops one app
// from having the same unique id twice, yet lets in many users without one, because NULLs do not
// equal each other. The key of maker_changes makes a request id unique per user, so two users may
// use the same one.
void MakerStore::Migrate() {
    // Appended to, never edited: each entry runs once per database.
    server::ApplyMigrations(
        database_, "maker",
        {
            "CREATE TABLE maker_users ("
            "user_id TEXT PRIMARY KEY, number BIGINT NOT NULL UNIQUE, app_key TEXT NOT NULL, "
            "unique_id TEXT, invite_code TEXT NOT NULL UNIQUE, from_invite_code TEXT, "
            "black_list BIGINT NOT NULL DEFAULT 0, blocked BIGINT NOT NULL DEFAULT 0, "
            "warned BIGINT NOT NULL DEFAULT 0, close_draw BIGINT NOT NULL DEFAULT 0, "
            "invite_amount BIGINT NOT NULL DEFAULT 0, invite_reward BIGINT NOT NULL DEFAULT 0, "
            "created_at BIGINT NOT NULL, last_login_at BIGINT NOT NULL, "
            "UNIQUE (app_key, unique_id))",
            "CREATE TABLE maker_balances (user_id TEXT NOT NULL, data_key TEXT NOT "
            "NULL, value BIGINT NOT NULL, PRIMARY KEY (user_id, data_key))",
            "CREATE TABLE maker_daily (user_id TEXT NOT NULL, data_key TEXT NOT NULL, "
            "source TEXT NOT NULL, day BIGINT NOT NULL, amount BIGINT NOT NULL, "
            "PRIMARY KEY (user_id, data_key, source, day))",
            "CREATE TABLE maker_withdrawals (user_id TEXT NOT NULL, product_id BIGINT "
            "NOT NULL, country_id BIGINT NOT NULL, phone TEXT NOT NULL, email TEXT NOT NULL, "
            "cost BIGINT NOT NULL, created_at BIGINT NOT NULL)",
            "CREATE TABLE maker_reports (kind TEXT NOT NULL, user_id TEXT NOT NULL, "
            "subject TEXT NOT NULL, amount BIGINT NOT NULL, created_at BIGINT NOT NULL)",
            "CREATE TABLE maker_settings (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
            "CREATE TABLE maker_changes (user_id TEXT NOT NULL, request_id TEXT NOT NULL, "
            "code BIGINT NOT NULL, created_at BIGINT NOT NULL, PRIMARY KEY (user_id, request_id))",
            "CREATE TABLE maker_daily_totals (user_id TEXT NOT NULL, data_key TEXT NOT NULL, "
            "source TEXT NOT NULL, day BIGINT NOT NULL, amount BIGINT NOT NULL, "
            "PRIMARY KEY (user_id, data_key, source, day))",
        });
}

MakerUser MakerStore::Register(const std::string& appKey, const std::string& uniqueId, int64_t now) {
    // A fresh random id or code may collide with a stored one (or with a concurrent writer's
    // number); the unique constraints refuse it and the next attempt draws again.
    for (int attempt = 0;; ++attempt) {
        // Each attempt starts with a new MakerUser and a new transaction, so nothing of a refused
        // attempt is carried over. If another writer has just registered the same unique id, the
        // next attempt finds that user and returns it.
        try {
            MakerUser user;
            database_.Write([&](SqlSession& session) {
                // Without a unique id there is nothing to recognise, so each such call makes a new
                // user. A known user comes back as stored, with the old lastLoginAt; TouchLogin is
                // what moves that on.
                if (!uniqueId.empty()) {
                    if (auto known =
                            SelectUser(session, "app_key = $1 AND unique_id = $2", {appKey, uniqueId})) {
                        user = *known;
                        return;
                    }
                }
                // MAX is NULL on an empty table, so COALESCE gives 100000 and the first user gets
                // 100001. Two concurrent writers can read the same maximum; the UNIQUE on number
                // then refuses one of them.
                auto next = session.Query("SELECT COALESCE(MAX(number), 100000) + 1 FROM maker_users");
                user.userId = server::RandomHex(8);
                user.number = next.front().Int(0);
                user.appKey = appKey;
                user.uniqueId = uniqueId;
                user.inviteCode = NewInviteCode();
                user.createdAt = user.lastLoginAt = now;
                // The columns left out take their defaults of 0 or NULL, which match the defaults
                // of MakerUser, so `user` can be returned without reading it back. An empty unique
                // id is stored as NULL; stored as text, the second such user of an app would break
                // the unique constraint.
                session.Query("INSERT INTO maker_users (user_id, number, app_key, unique_id, invite_code, "
                              "created_at, last_login_at) VALUES ($1, $2, $3, $4, $5, $6, $7)",
                              {user.userId, user.number, appKey,
                               uniqueId.empty() ? SqlParam(std::nullopt) : SqlParam(uniqueId),
                               user.inviteCode, now, now});
            });
            return user;
        } catch (const DatabaseError&) {
            // Five attempts in all, numbered 0 to 4. Any DatabaseError is retried, not just a
            // collision, so a lasting failure reaches the caller after the fifth.
            if (attempt >= 4) throw;
        }
    }
}

std::optional<MakerUser> MakerStore::FindUser(const std::string& userId) {
    std::optional<MakerUser> user;
    database_.Read([&](SqlSession& session) { user = SelectUser(session, "user_id = $1", {userId}); });
    return user;
}

// Users registered without a unique id are stored with NULL, which no comparison matches, so they
// cannot be found this way.
std::optional<MakerUser> MakerStore::FindByUniqueId(const std::string& appKey, const std::string& uniqueId) {
    std::optional<MakerUser> user;
    database_.Read([&](SqlSession& session) {
        user = SelectUser(session, "app_key = $1 AND unique_id = $2", {appKey, uniqueId});
    });
    return user;
}

void MakerStore::TouchLogin(const std::string& userId, int64_t now) {
    database_.Write([&](SqlSession& session) {
        // An unknown user matches no row, and the call then ends without effect or error.
        session.Query("UPDATE maker_users SET last_login_at = $1 WHERE user_id = $2", {now, userId});
    });
}

bool MakerStore::SetFlag(const std::string& userId, AccountFlag flag, bool on) {
    bool changed = false;
    database_.Write([&](SqlSession& session) {
        session.Query(std::string("UPDATE maker_users SET ") + FlagColumn(flag) + " = $1 WHERE user_id = $2",
                      {int64_t{on}, userId});
        // An update counts the rows it matched, so setting a flag that is already on still gives
        // true; false means no such user.
        changed = session.Changes() > 0;
    });
    return changed;
}

ReqCode MakerStore::ChangeBalance(const std::string& userId, const std::string& dataKey, int64_t delta,
                                  const std::string& source, int64_t day, DailyLimits limits,
                                  const std::string& requestId, int64_t now) {
    ReqCode result = ReqCode::Success;
    database_.Write([&](SqlSession& session) {
        if (!requestId.empty()) {
            // Old results go before the look-up, so an id found below is still within its time,
            // and one that has expired can be stored again without breaking the primary key. With
            // now = 1000000, rows created before 827200 are removed. Only this user's rows are
            // touched.
            session.Query("DELETE FROM maker_changes WHERE user_id = $1 AND created_at < $2",
                          {userId, now - kChangeMemorySeconds});
            server::SqlRows first = session.Query(
                "SELECT code FROM maker_changes WHERE user_id = $1 AND request_id = $2", {userId, requestId});
            // The first result is repeated even if it was a refusal: a change refused for want of
            // balance stays refused under the same id after the balance has grown. A new try needs
            // a new id.
            if (!first.empty()) {
                result = static_cast<ReqCode>(first[0].Int(0));
                return;
            }
        }
        // The change and its remembered result are written in one transaction, so neither can
        // exist without the other. Should two copies of a request run side by side, the primary
        // key refuses the second insert.
        result = ApplyChange(session, userId, dataKey, delta, source, day, limits);
        if (!requestId.empty())
            session.Query(
                "INSERT INTO maker_changes (user_id, request_id, code, created_at) VALUES ($1, $2, $3, $4)",
                {userId, requestId, static_cast<int64_t>(result), now});
    });
    return result;
}

int64_t MakerStore::Balance(const std::string& userId, const std::string& dataKey) {
    int64_t value = 0;
    database_.Read([&](SqlSession& session) { value = BalanceIn(session, userId, dataKey); });
    return value;
}

ReqCode MakerStore::Redeem(const std::string& userId, const std::string& code, const std::string& dataKey,
                           int64_t inviterReward, int64_t redeemerReward) {
    ReqCode result = ReqCode::Success;
    database_.Write([&](SqlSession& session) {
        auto me = SelectUser(session, "user_id = $1", {userId});
        auto inviter = SelectUser(session, "invite_code = $1", {code});
        // The order decides which answer wins and keeps the later tests from reading a missing
        // user. InvitationCodeValid answers a code that is unknown, is the user's own or belongs
        // to another app key.
        if (!me) {
            result = ReqCode::NotLoggedIn;
        } else if (!me->fromInviteCode.empty()) {
            result = ReqCode::InvitationCodeExist;
        } else if (!inviter || inviter->userId == me->userId || inviter->appKey != me->appKey) {
            result = ReqCode::InvitationCodeValid;
        }
        if (result != ReqCode::Success) return;
        // The condition on from_invite_code keeps a concurrent second redemption from counting.
        session.Query("UPDATE maker_users SET from_invite_code = $1 WHERE user_id = $2 AND from_invite_code "
                      "IS NULL",
                      {code, userId});
        // No reward has been given at this point, so leaving here changes nothing. Moving the
        // rewards above this test would let two simultaneous redemptions both pay out.
        if (session.Changes() == 0) {
            result = ReqCode::InvitationCodeExist;
            return;
        }
        // invite_reward is kept in whole units while balances are in thousandths, and the division
        // drops the remainder: a reward of 2500 adds 2 here but the full 2500 to the balance.
        session.Query("UPDATE maker_users SET invite_amount = invite_amount + 1, invite_reward = "
                      "invite_reward + $1 WHERE user_id = $2",
                      {inviterReward / kBalanceScale, inviter->userId});
        AddToBalance(session, inviter->userId, dataKey, inviterReward);
        AddToBalance(session, userId, dataKey, redeemerReward);
    });
    return result;
}

ReqCode MakerStore::Withdraw(const std::string& userId, const std::string& dataKey, int64_t cost,
                             int64_t productId, int64_t countryId, const std::string& phone,
                             const std::string& email, int64_t now) {
    ReqCode code = ReqCode::Success;
    database_.Write([&](SqlSession& session) {
        // The cost is taken first, so a refusal returns before a withdrawal is recorded. Both
        // writes share the transaction: a failing insert also gives the cost back.
        if (!TakeFromBalance(session, userId, dataKey, cost)) {
            code = ReqCode::InsufficientBalance;
            return;
        }
        session.Query("INSERT INTO maker_withdrawals (user_id, product_id, country_id, phone, email, cost, "
                      "created_at) VALUES ($1, $2, $3, $4, $5, $6, $7)",
                      {userId, productId, countryId, phone, email, cost, now});
    });
    return code;
}

int64_t MakerStore::WithdrawalCount(const std::string& userId) {
    int64_t count = 0;
    database_.Read([&](SqlSession& session) {
        // COUNT(*) yields one row even when nothing matches, so front() has a row to read and an
        // unknown user counts 0.
        count = session.Query("SELECT COUNT(*) FROM maker_withdrawals WHERE user_id = $1", {userId})
                    .front()
                    .Int(0);
    });
    return count;
}

void MakerStore::Report(const std::string& kind, const std::string& userId, const std::string& subject,
                        int64_t amount, int64_t now) {
    database_.Write([&](SqlSession& session) {
        // Reports are only appended, with no unique key, so the same report sent twice is two rows
        // and counts twice in ReportCount.
        session.Query("INSERT INTO maker_reports (kind, user_id, subject, amount, created_at) "
                      "VALUES ($1, $2, $3, $4, $5)",
                      {kind, userId, subject, amount, now});
    });
}

int64_t MakerStore::ReportCount(const std::string& kind) {
    int64_t count = 0;
    database_.Read([&](SqlSession& session) {
        count = session.Query("SELECT COUNT(*) FROM maker_reports WHERE kind = $1", {kind}).front().Int(0);
    });
    return count;
}

// nullopt means the name was never set, which callers can tell apart from a setting stored as
// empty text.
std::optional<std::string> MakerStore::Setting(const std::string& name) {
    std::optional<std::string> value;
    database_.Read([&](SqlSession& session) {
        auto rows = session.Query("SELECT value FROM maker_settings WHERE name = $1", {name});
        if (!rows.empty()) value = rows.front().Text(0);
    });
    return value;
}

void MakerStore::SetSetting(const std::string& name, const std::string& value) {
    database_.Write([&](SqlSession& session) {
        // Creates the setting or replaces its value in one statement, so the last writer wins and
        // no duplicate name can arise.
        session.Query("INSERT INTO maker_settings (name, value) VALUES ($1, $2) "
                      "ON CONFLICT (name) DO UPDATE SET value = excluded.value",
                      {name, value});
    });
}

int64_t MakerStore::RowCount() {
    int64_t count = 0;
    database_.Read([&](SqlSession& session) {
        for (const char* table : {"maker_users", "maker_balances", "maker_daily", "maker_withdrawals",
                                  "maker_reports", "maker_settings", "maker_changes"}) {
            count += session.Query(std::string("SELECT COUNT(*) FROM ") + table).front().Int(0);
        }
    });
    return count;
}

} // namespace dc::maker
