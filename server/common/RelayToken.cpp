/*
 * Issues and checks tokens of the form playerId.expires.mac, where the last part is an HMAC-SHA256
 * in base64url. appId is signed but not carried in the token, so the verifier supplies it, and a
 * token issued for another app does not match. Nothing is stored: the verifier recomputes the code
 * from the token's own text and the key.
 */
#include "server/common/RelayToken.h"

#include "server/common/Base64Url.h"

#include <charconv>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace dc::server {
namespace {

std::string Mac(std::string_view key, std::string_view appId, std::string_view playerId,
                std::string_view expires) {
    // Length-prefixing keeps ("ab","c") and ("a","bc") apart.
    std::string message;
    // ("ab","c") begins 2:ab1:c, while ("a","bc") begins 1:a2:bc.
    for (std::string_view part : {appId, playerId, expires}) {
        message += std::to_string(part.size());
        message += ':';
        message += part;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), digest, &length);
    return Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(digest), length));
}

} // namespace

// playerId must contain no '.', as VerifyRelayToken ends it at the first one.
std::string IssueRelayToken(std::string_view key, std::string_view appId, std::string_view playerId,
                            int64_t expiresUnix) {
    std::string expires = std::to_string(expiresUnix);
    return std::string(playerId) + "." + expires + "." + Mac(key, appId, playerId, expires);
}

std::optional<std::string> VerifyRelayToken(std::string_view key, std::string_view appId,
                                            std::string_view token, int64_t nowUnix) {
    size_t first = token.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    size_t second = token.find('.', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::string_view playerId = token.substr(0, first);
    std::string_view expires = token.substr(first + 1, second - first - 1);
    std::string_view mac = token.substr(second + 1);
    int64_t expiresUnix = 0;
    auto [end, error] = std::from_chars(expires.data(), expires.data() + expires.size(), expiresUnix);
    // The number must fill its whole field, so "12x" is refused, and so is an empty field.
    if (playerId.empty() || error != std::errc() || end != expires.data() + expires.size())
        return std::nullopt;
    std::string expected = Mac(key, appId, playerId, expires);
    // Sizes are compared first because CRYPTO_memcmp reads that many bytes from both; its time
    // does not depend on where they differ.
    if (mac.size() != expected.size() || CRYPTO_memcmp(mac.data(), expected.data(), mac.size()) != 0)
        return std::nullopt;
    // The expiry moment itself is too late: a token expiring at 100 passes at 99 and fails at 100.
    if (expiresUnix <= nowUnix) return std::nullopt;
    return std::string(playerId);
}

} // namespace dc::server
