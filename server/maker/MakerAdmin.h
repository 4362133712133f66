#pragma once

// The administration operations of the maker's server, run by `dicecourt-server admin`.
// Each throws std::runtime_error with a readable message on bad input.

#include "server/common/Database.h"

#include <filesystem>
#include <string>

namespace dc::maker {

// flag is one of "blacklist", "block", "warn", "close-global-draw".
void AdminSetFlag(server::Database& database, const std::string& userId, const std::string& flag, bool on);
// An empty version lifts the forced update.
void AdminSetForceVersion(server::Database& database, const std::string& version,
                          const std::string& updateUrl);
// Checks the JSON file and stores it; running servers pick it up within ten seconds.
void AdminLoadConfig(server::Database& database, const std::filesystem::path& file);

} // namespace dc::maker
