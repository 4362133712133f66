#pragma once

#include <string>

namespace dc::server {

// A square profile picture for a social account: a disc in a colour of the account's own on a
// light ground, as a PNG file of `size` pixels.
std::string SocialPicture(const std::string& accountId, int size);

} // namespace dc::server
