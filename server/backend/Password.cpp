/*
 * Turns passwords into self-describing scrypt strings and checks passwords against them.
 * VerifyPassword repeats the derivation with the costs and salt read from the stored string, not
 * with the constants here, so existing hashes still verify after the constants change.
 */
#include "server/backend/Password.h"

#include "server/common/Random.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace dc::server {
namespace {

// Scrypt needs roughly 128 * N * r bytes: 128 * 16384 * 8 is 16 MiB, within the 64 MiB that Scrypt
// allows. N must be a power of two, and 65536 with the same r would already exceed that allowance
// and throw.
constexpr uint64_t costN = 16384, blockR = 8, parallelP = 1;
constexpr size_t hashBytes = 32;

std::string Hex(const unsigned char* bytes, size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// The salt goes in as its hex text, undecoded; hashing and checking must keep passing the same
// characters.
std::string Scrypt(std::string_view password, std::string_view salt, uint64_t n, uint64_t r, uint64_t p) {
    unsigned char key[hashBytes];
    if (EVP_PBE_scrypt(password.data(), password.size(), reinterpret_cast<const unsigned char*>(salt.data()),
                       salt.size(), n, r, p, 64 * 1024 * 1024, key, sizeof key) != 1)
        throw std::runtime_error("scrypt failed");
    return Hex(key, sizeof key);
}

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in{std::string(text)};
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

} // namespace

std::string HashPassword(std::string_view password) {
    std::string salt = RandomHex(16);
    return "scrypt$" + std::to_string(costN) + "$" + std::to_string(blockR) + "$" +
           std::to_string(parallelP) + "$" + salt + "$" + Scrypt(password, salt, costN, blockR, parallelP);
}

bool VerifyPassword(std::string_view password, std::string_view stored) {
    std::vector<std::string> parts = Split(stored, '$');
    if (parts.size() != 6 || parts[0] != "scrypt") return false;
    std::string expected = parts[5];
    std::string actual;
    // A cost field that is no number makes stoull throw, and costs OpenSSL refuses make Scrypt
    // throw; both count as a mismatch.
    try {
        actual =
            Scrypt(password, parts[4], std::stoull(parts[1]), std::stoull(parts[2]), std::stoull(parts[3]));
    } catch (const std::exception&) {
        return false;
    }
    // CRYPTO_memcmp takes one length for both buffers, so the sizes have to match first.
    return actual.size() == expected.size() &&
           CRYPTO_memcmp(actual.data(), expected.data(), actual.size()) == 0;
}

void SpendPasswordCheckTime(std::string_view password) {
    Scrypt(password, "0000000000000000", costN, blockR, parallelP);
}

} // namespace dc::server
