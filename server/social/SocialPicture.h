#pragma once

#include <string>

namespace dc::server {

// A square profile picture for a social account: a disc in a colour of the account's own on a
// lighter ground, as an uncompressed 24-bit BMP file of `size` pixels.
std::string SocialPicture(const std::string& accountId, int size);

} // namespace dc::server
