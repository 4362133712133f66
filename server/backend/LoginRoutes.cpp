/*
 * Logs players in by guest id, social-network token or e-mail address, and registers e-mail
 * accounts. Each route checks the title and its input, then the rate limits, and only then does
 * the costlier work of hashing, token lookup or database access. The guest and social routes share
 * LoginByColumn and deliver their result through the `answered` callback, while the e-mail routes
 * return it directly. Errors found before a callback is handed on are thrown; later ones reach it
 * as an exception pointer.
 */
#include "server/backend/ApiError.h"
#include "server/backend/Backend.h"
#include "server/backend/EmailAddress.h"
#include "server/backend/Password.h"
#include "server/backend/Request.h"
#include "server/common/Log.h"

namespace dc::server {
namespace {

void CheckTitle(Backend& backend, const Call& call) {
    if (RequireString(call.body, "TitleId", 1, 100) != backend.options.titleId)
        throw ApiError(400, "InvalidTitleId", "TitleId does not name this server's title.");
}

// `accountKey` names the account being tried (a digest of the guest id, the address, the social user).
void CheckLoginRate(Backend& backend, const Call& call, const std::string& accountKey) {
    int64_t now = NowSeconds();
    // An address already refused does not count against the account it names: it could
    // otherwise lock any account out by trying it.
    bool addressAllowed = backend.addressLimiter->Allow(call.address, now);
    bool accountAllowed = addressAllowed && backend.accountLimiter->Allow(accountKey, now);
    // Both refusals give the caller the same 429; only the log tells which limit was hit.
    if (!addressAllowed || !accountAllowed) {
        LogEvent("warn", "login_rate_limited",
                 {{"address", call.address}, {"by", addressAllowed ? "account" : "address"}});
        throw ApiError(429, "TooManyRequests", "Too many login attempts. Please try again in a minute.");
    }
}

nlohmann::json LoginBody(const std::string& playerId, const std::string& ticket, bool newlyCreated) {
    return {{"PlayFabId", playerId}, {"SessionTicket", ticket}, {"NewlyCreated", newlyCreated}};
}

// Creates the session before returning, for routes that answer directly; LoginAnswerThen is the
// callback counterpart.
nlohmann::json LoginAnswer(Backend& backend, const std::string& playerId, bool newlyCreated) {
    return LoginBody(playerId, backend.sessions.Create(playerId, NowSeconds()), newlyCreated);
}

void LoginAnswerThen(Backend& backend, const std::string& playerId, bool newlyCreated, Answered answered,
                     JobQueue* answersOn) {
    // The callback owns copies of the id and of `answered`, so it does not depend on this
    // function's arguments still existing when it runs. On failure the body is null JSON and the
    // ticket is not used.
    backend.sessions.CreateThen(
        playerId, NowSeconds(),
        [playerId, newlyCreated, answered = std::move(answered)](std::exception_ptr failure,
                                                                 const std::string& ticket) {
            answered(failure, failure ? nlohmann::json() : LoginBody(playerId, ticket, newlyCreated));
        },
        answersOn);
}

// Logs in to the account whose `column` holds `value`, creating it when asked: the account is
// found (or made) and its ticket stored in one write. Two concurrent creations for one value meet
// at the unique column: one inserts, both answer the same account.
void LoginByColumn(Backend& backend, const std::string& column, const std::string& value, bool createAccount,
                   const char* missingMessage, Answered answered, JobQueue* answersOn) {
    // A placeholder can stand for a value but not for a column name, so `column` is joined into
    // the SQL text. It must therefore be a constant from the code, as both callers pass; request
    // data belongs in `value`.
    std::string selectSql = "SELECT id FROM accounts WHERE " + column + " = $1";
    // Without creation a read is enough to find the account. A missing one is thrown from here and
    // does not go through `answered`.
    if (!createAccount) {
        std::optional<std::string> playerId;
        backend.database.Read([&](SqlSession& sql) {
            SqlRows rows = sql.Query(selectSql, {value});
            if (!rows.empty()) playerId = rows[0].Text(0);
        });
        if (!playerId) throw ApiError(404, "AccountNotFound", missingMessage);
        return LoginAnswerThen(backend, *playerId, false, std::move(answered), answersOn);
    }
    // Carries the outcome from the write to its completion callback. Both lambdas hold it through
    // the shared pointer, so it outlives this function; the ticket has no player id until the
    // write has found or made the account.
    struct Login {
        Sessions::NewTicket ticket;
        bool created = false;
    };
    auto login = std::make_shared<Login>(Login{backend.sessions.NewTicketAt(NowSeconds())});
    backend.database.WriteThen(
        [&backend, column, value, selectSql, login, newId = NewPlayerId()](SqlSession& sql) {
            SqlRows rows = sql.Query(selectSql, {value});
            // Cleared at the start so that the flag reflects this run of the body alone.
            login->created = false;
            if (rows.empty()) {
                sql.Query("INSERT INTO accounts (id, " + column +
                              ", created_ms) VALUES ($1, $2, $3) ON CONFLICT (" + column + ") DO NOTHING",
                          {newId, value, NowMillis()});
                // One changed row means this insert made the account; zero means another login
                // made it first. The second SELECT fetches the id in either case, and rows.at(0)
                // below throws if there is still no row.
                login->created = sql.Changes() == 1;
                rows = sql.Query(selectSql, {value});
            }
            login->ticket.playerId = rows.at(0).Text(0);
            backend.sessions.Store(sql, login->ticket);
        },
        [&backend, column, login, answered = std::move(answered)](std::exception_ptr failure) {
            // The session is reported as stored, and the creation logged, only once the write has
            // succeeded.
            if (failure) return answered(failure, nlohmann::json());
            backend.sessions.Stored(login->ticket);
            const std::string& playerId = login->ticket.playerId;
            // Every column other than "social_id" is logged as "guest", so a further kind of login
            // needs its own case here.
            if (login->created)
                LogEvent("info", "account_created",
                         {{"playFabId", playerId}, {"kind", column == "social_id" ? "social" : "guest"}});
            answered(nullptr, LoginBody(playerId, login->ticket.ticket, login->created));
        },
        answersOn);
}

// An empty result means the token was refused and becomes a 401; an exception from the lookup
// itself passes through unchanged.
std::string SocialUserOf(Backend& backend, const std::string& accessToken) {
    std::optional<std::string> user = backend.social.UserOfToken(accessToken);
    if (!user)
        throw ApiError(401, "InvalidSocialToken", "The social network did not accept the access token.");
    return *user;
}

std::string RequireEmail(const Call& call) {
    std::string email = RequireString(call.body, "Email", 1, 254);
    // Validated first, then normalized, so registration stores the same lower-case form that
    // LoginWithEmailAddress looks up.
    if (!IsValidEmailAddress(email))
        throw ApiError(400, "InvalidEmailAddress", "The e-mail address is not valid.");
    return NormalizedEmailAddress(email);
}

std::string RequirePassword(const nlohmann::json& body) {
    auto found = body.find("Password");
    if (found == body.end() || !found->is_string()) throw InvalidParams("Password is required.");
    // The limits apply to CharacterCount's result, not to the string's size in bytes. Lengths 6
    // and 100 pass; 5 and 101 are refused.
    size_t length = CharacterCount(found->get_ref<const std::string&>());
    if (length < 6 || length > 100)
        throw ApiError(400, "InvalidPassword", "The password must be 6 to 100 characters long.");
    return found->get<std::string>();
}

} // namespace

void LoginWithCustomID(Backend& backend, const Call& call, Answered answered) {
    CheckTitle(backend, call);
    // Only the digest of the custom ID goes further: it is both the stored column value and part
    // of the rate-limit key.
    std::string customIdHash = Sha256Hex(RequireString(call.body, "CustomId", 1, 100));
    bool createAccount = OptionalBool(call.body, "CreateAccount", false);
    // The prefix keeps the kinds of login apart in the account limiter, which they all share.
    CheckLoginRate(backend, call, "custom:" + customIdHash);
    LoginByColumn(backend, "custom_id_hash", customIdHash, createAccount,
                  "No account is bound to this custom ID.", std::move(answered), call.answersOn);
}

void LoginWithFacebook(Backend& backend, const Call& call, Answered answered) {
    CheckTitle(backend, call);
    std::string accessToken = RequireString(call.body, "AccessToken", 1, 4096);
    bool createAccount = OptionalBool(call.body, "CreateAccount", false);
    // The social user is not known yet, so the limit is keyed by the token's digest. This lets the
    // limiter refuse an attempt before the token is looked up.
    CheckLoginRate(backend, call, "social-token:" + Sha256Hex(accessToken));
    std::string socialUser = SocialUserOf(backend, accessToken);
    LoginByColumn(backend, "social_id", socialUser, createAccount,
                  "No account is linked to this social-network user.", std::move(answered), call.answersOn);
}

nlohmann::json RegisterPlayFabUser(Backend& backend, const Call& call) {
    CheckTitle(backend, call);
    std::string email = RequireEmail(call);
    std::string password = RequirePassword(call.body);
    CheckLoginRate(backend, call, "email:" + email);
    // Hashing comes before the write, so its time is not spent inside the database call.
    std::string passwordHash = HashPassword(password);
    std::string playerId = NewPlayerId();
    backend.database.Write([&](SqlSession& sql) {
        sql.Query("INSERT INTO accounts (id, email, password_hash, created_ms) VALUES ($1, $2, $3, $4) "
                  "ON CONFLICT (email) DO NOTHING",
                  {playerId, email, passwordHash, NowMillis()});
        // The insert alone decides whether the address is free. A SELECT beforehand would leave a
        // gap in which two registrations could both find it unused.
        if (sql.Changes() != 1)
            throw ApiError(409, "EmailAddressNotAvailable",
                           "An account with this e-mail address already exists.");
    });
    LogEvent("info", "account_created", {{"playFabId", playerId}, {"kind", "email"}});
    return LoginAnswer(backend, playerId, true);
}

nlohmann::json LoginWithEmailAddress(Backend& backend, const Call& call) {
    CheckTitle(backend, call);
    // The address is normalized but not validated here: a malformed one simply finds no account
    // and gets the same 401 as a wrong password.
    std::string email = NormalizedEmailAddress(RequireString(call.body, "Email", 1, 254));
    auto password = call.body.find("Password");
    if (password == call.body.end() || !password->is_string()) throw InvalidParams("Password is required.");
    CheckLoginRate(backend, call, "email:" + email);
    std::optional<std::pair<std::string, std::string>> account;
    backend.database.Read([&](SqlSession& sql) {
        SqlRows rows = sql.Query("SELECT id, password_hash FROM accounts WHERE email = $1", {email});
        // An account without a password hash is treated as no account, since there is nothing to
        // verify against.
        if (!rows.empty() && !rows[0].IsNull(1)) account.emplace(rows[0].Text(0), rows[0].Text(1));
    });
    const std::string& given = password->get_ref<const std::string&>();
    // Without this, an unknown address would be answered without the cost of a password check, and
    // the response time would show which addresses have accounts.
    if (!account) SpendPasswordCheckTime(given);
    if (!account || !VerifyPassword(given, account->second))
        throw ApiError(401, "InvalidEmailOrPassword", "The e-mail address or the password is wrong.");
    return LoginAnswer(backend, account->first, false);
}

} // namespace dc::server
