/*
 * Sets up the state that request handlers share, and supplies the helpers for time, hashing and
 * player ids. The constructor makes one login limiter per address and one per account. With a
 * Redis URL both use a single connection; without one, each is a separate RateLimiter.
 */
#include "server/backend/Backend.h"

#include "server/backend/RateLimiter.h"
#include "server/backend/RedisRateLimiter.h"
#include "server/common/Random.h"
#include "server/redis/RedisConnection.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <openssl/evp.h>

namespace dc::server {
namespace {

// `name` keeps the two Redis limiters distinct; RateLimiter needs only the limit because each
// caller gets its own object.
std::unique_ptr<AttemptLimiter> LoginLimiter(const std::shared_ptr<RedisConnection>& redis,
                                             const std::string& name, int perMinute) {
    if (!redis) return std::make_unique<RateLimiter>(perMinute);
    return std::make_unique<RedisRateLimiter>(redis, name, perMinute);
}

} // namespace

Backend::Backend(Database& database, BackendOptions givenOptions, SocialTokenChecker& social)
    : database(database), options(std::move(givenOptions)), social(social),
      sessions(database, options.ticketIdleSeconds) {
    // Stays null for an empty URL, which LoginLimiter takes as the choice of RateLimiter. The body
    // must read `options`, since `givenOptions` has been moved from.
    std::shared_ptr<RedisConnection> redis;
    if (!options.redisUrl.empty()) redis = std::make_shared<RedisConnection>(options.redisUrl);
    addressLimiter =
        LoginLimiter(redis, options.redisPrefix + ":logins-per-address", options.loginsPerAddressPerMinute);
    accountLimiter =
        LoginLimiter(redis, options.redisPrefix + ":logins-per-account", options.loginsPerAccountPerMinute);
}

// Uses the wall clock rather than a steady one, so stored times still mean the same after a
// restart.
int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t NowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Splits the time into whole seconds for the calendar fields and a remainder for the fraction:
// 1500 gives "1970-01-01T00:00:01.500Z".
std::string FormatTime(int64_t unixMillis) {
    std::time_t seconds = std::time_t(unixMillis / 1000);
    std::tm utc{};
    // gmtime_r fills the local struct, so concurrent calls do not share gmtime's static buffer.
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(unixMillis % 1000));
    return text;
}

std::string Sha256Hex(std::string_view text) {
    // Looked up once: EVP_sha256() makes every digest look the algorithm up again, which costs
    // more than hashing a ticket.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    // Sized for the largest digest OpenSSL has; SHA-256 sets `length` to 32, which makes 64 hex
    // characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, sha256, nullptr);
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first, so the byte 0xAF becomes "af".
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 15];
    }
    return out;
}

std::string NewPlayerId() {
    std::string id = RandomHex(8);
    // Only the letters a to f change. The cast matters because toupper is undefined for negative
    // char values.
    for (char& c : id)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

} // namespace dc::server
