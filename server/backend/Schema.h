#pragma once

#include <string>
#include <vector>

namespace dc::server {

// The back-end's schema migrations, oldest first (see ApplyMigrations).
const std::vector<std::string>& BackendMigrations();

} // namespace dc::server
