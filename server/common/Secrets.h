#pragma once

#include <filesystem>
#include <string>

namespace dc::server {

// The secret `name`: `configured` when not empty; else the content of DIR/secrets/<name>, which is
// created with 32 random bytes (hexadecimal) and owner-only permissions on first use.
std::string LoadOrCreateSecret(const std::filesystem::path& dataDir, const std::string& name,
                               const std::string& configured);

} // namespace dc::server
