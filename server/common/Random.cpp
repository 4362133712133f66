/*
 * Draws random bytes and spells each as two hexadecimal digits, high half first, so the text is
 * twice byteCount long: a byte of 175 becomes "af".
 */
#include "server/common/Random.h"

#include <openssl/rand.h>
#include <stdexcept>
#include <vector>

namespace dc::server {

std::string RandomHex(size_t byteCount) {
    std::vector<unsigned char> bytes(byteCount);
    if (RAND_bytes(bytes.data(), int(byteCount)) != 1) throw std::runtime_error("random generator failed");
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(byteCount * 2);
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace dc::server
