#pragma once

#include <filesystem>

namespace dc::server {

// Makes the data folder (secrets, password hashes, reset links in the write-ahead log) the owner's
// alone: creates it 0700, or takes group and other rights off an existing one, with a warning.
void SecureDataFolder(const std::filesystem::path& dir);

} // namespace dc::server
