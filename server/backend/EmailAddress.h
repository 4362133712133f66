#pragma once

#include <string>
#include <string_view>

namespace dc::server {

// A deliverable-looking address: at most 254 characters, one "@", a local part of 1 to 64 printable
// characters without spaces, and a domain of dot-separated labels (letters, digits, inner hyphens)
// ending in a label of at least two letters.
bool IsValidEmailAddress(std::string_view address);

// The address as stored and compared: ASCII letters lower-cased.
std::string NormalizedEmailAddress(std::string_view address);

} // namespace dc::server
