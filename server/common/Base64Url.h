#pragma once

#include <string>
#include <string_view>

namespace dc::server {

// Base64url without padding (RFC 4648 section 5).
std::string Base64UrlEncode(std::string_view bytes);

} // namespace dc::server
