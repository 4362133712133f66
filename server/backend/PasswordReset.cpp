/*
 * Recovers an account by e-mail in two requests: the first stores a reset token and queues a
 * message with its link, the second trades that token for a new password. They meet in the
 * password_resets table, which holds the token's digest, the account and the expiry. Refusals are
 * thrown, and success returns an empty object. Sessions are ended after the new password is
 * stored, so a refused reset leaves them alone.
 */
#include "server/backend/ApiError.h"
#include "server/backend/Backend.h"
#include "server/backend/EmailAddress.h"
#include "server/backend/Password.h"
#include "server/backend/Request.h"
#include "server/common/Log.h"
#include "server/common/Random.h"

namespace dc::server {
namespace {

// 86,400,000 ms, one day; keep it in step with the "24 hours" written in the message.
constexpr int64_t resetLinkMillis = 24 * 3600 * 1000;

} // namespace

// The message goes to the outbox table; a mail relay (when configured) sends what is unsent there.
nlohmann::json SendAccountRecoveryEmail(Backend& backend, const Call& call) {
    if (RequireString(call.body, "TitleId", 1, 100) != backend.options.titleId)
        throw ApiError(400, "InvalidTitleId", "TitleId does not name this server's title.");
    // Normalized before use, so that spellings with the same normal form share one limiter key and
    // find the same account.
    std::string email = NormalizedEmailAddress(RequireString(call.body, "Email", 1, 254));
    int64_t now = NowSeconds();
    // The address is counted first, and once it is refused the e-mail's own allowance is not
    // touched. Both are counted before the account lookup, so unknown e-mail addresses use up
    // attempts too.
    if (!backend.addressLimiter->Allow(call.address, now) ||
        !backend.accountLimiter->Allow("email:" + email, now))
        throw ApiError(429, "TooManyRequests", "Too many requests. Please try again in a minute.");
    // 32 random bytes give 64 hex characters, exactly the length ResetPassword demands of Token.
    std::string token = RandomHex(32);
    std::string link = backend.publicUrl + "/Account/ResetPassword?token=" + token;
    std::string messageId = RandomHex(16);
    backend.database.Write([&](SqlSession& sql) {
        SqlRows rows = sql.Query("SELECT id FROM accounts WHERE email = $1", {email});
        if (rows.empty())
            throw ApiError(404, "AccountNotFound", "Account with specified email doesn't exist");
        int64_t nowMs = NowMillis();
        sql.Query("INSERT INTO password_resets (token_hash, account_id, expires_ms) VALUES ($1, $2, $3)",
                  {Sha256Hex(token), rows[0].Text(0), nowMs + resetLinkMillis});
        sql.Query("INSERT INTO outbox (id, recipient, subject, body, created_ms) VALUES ($1, $2, $3, $4, $5)",
                  {messageId, email, "Reset your Dice Court password",
                   "Someone asked to reset the password of your Dice Court account.\n"
                   "To choose a new password, open this link within 24 hours:\n\n" +
                       link + "\n\nIf it was not you, ignore this message.\n",
                   nowMs});
    });
    LogEvent("info", "recovery_email_queued", {{"message", messageId}});
    return nlohmann::json::object();
}

// The token is checked before the password is hashed, so random tokens cost a digest and an
// indexed read, not a scrypt; attempts count against the address like logins.
nlohmann::json ResetPassword(Backend& backend, const Call& call) {
    int64_t now = NowSeconds();
    if (!backend.addressLimiter->Allow(call.address, now))
        throw ApiError(429, "TooManyRequests", "Too many requests. Please try again in a minute.");
    std::string tokenHash = Sha256Hex(RequireString(call.body, "Token", 64, 64));
    std::optional<std::string> accountId;
    backend.database.Read([&](SqlSession& sql) {
        SqlRows rows = sql.Query(
            "SELECT account_id FROM password_resets WHERE token_hash = $1 AND used = 0 AND expires_ms > $2",
            {tokenHash, NowMillis()});
        // Unknown, used and expired tokens all leave accountId empty and get the same answer.
        if (!rows.empty()) accountId = rows[0].Text(0);
    });
    if (!accountId) throw ApiError(400, "InvalidResetLink", "The reset link is unknown, used or expired.");
    // The account is known only once the token has matched. The "reset:" prefix keeps this count
    // apart from the "email:" keys in the same limiter.
    if (!backend.accountLimiter->Allow("reset:" + *accountId, now))
        throw ApiError(429, "TooManyRequests", "Too many requests. Please try again in a minute.");
    // Read by hand because RequireString would report a bad length as InvalidParams, while here it
    // gets the code InvalidPassword. Length is in characters: six two-byte letters are 12 bytes
    // but pass.
    auto password = call.body.find("Password");
    if (password == call.body.end() || !password->is_string()) throw InvalidParams("Password is required.");
    size_t length = CharacterCount(password->get_ref<const std::string&>());
    if (length < 6 || length > 100)
        throw ApiError(400, "InvalidPassword", "The password must be 6 to 100 characters long.");
    // Hashed before the write begins, so the slow scrypt run is not part of the database work.
    std::string passwordHash = HashPassword(password->get<std::string>());
    backend.database.Write([&](SqlSession& sql) {
        // Used only once, also by two resets racing with the same link.
        sql.Query(
            "UPDATE password_resets SET used = 1 WHERE token_hash = $1 AND used = 0 AND expires_ms > $2",
            {tokenHash, NowMillis()});
        // No row changes if another reset used the link, or it expired, since the read above.
        // Throwing here comes before the account update, so the password stays as it was.
        if (sql.Changes() != 1)
            throw ApiError(400, "InvalidResetLink", "The reset link is unknown, used or expired.");
        sql.Query("UPDATE accounts SET password_hash = $1 WHERE id = $2", {passwordHash, *accountId});
    });
    // Whoever knew the old password may hold a ticket: every session of the account ends.
    backend.sessions.EndAll(*accountId);
    LogEvent("info", "password_reset", {{"playFabId", *accountId}});
    return nlohmann::json::object();
}

} // namespace dc::server
