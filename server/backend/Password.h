#pragma once

#include <string>
#include <string_view>

namespace dc::server {

// "scrypt$N$r$p$<salt hex>$<hash hex>" of the password with a fresh 16-byte salt.
std::string HashPassword(std::string_view password);

// True when `stored` (from HashPassword) is the hash of `password`; compares in constant time.
bool VerifyPassword(std::string_view password, std::string_view stored);

// Spends the time of one verification, so that an unknown address answers as slowly as a known one.
void SpendPasswordCheckTime(std::string_view password);

} // namespace dc::server
