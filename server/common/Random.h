#pragma once

#include <cstddef>
#include <string>

namespace dc::server {

// `byteCount` bytes from the OpenSSL generator as lower-case hexadecimal. Throws when the generator fails.
std::string RandomHex(size_t byteCount);

} // namespace dc::server
