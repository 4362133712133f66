#pragma once

#include "server/common/Database.h"

#include <string>
#include <vector>

namespace dc::server {

// Brings the schema of `service` up to date: migration i (counting from 1) runs once, in its own
// transaction, and is recorded in schema_migrations. Migrations are only ever appended.
void ApplyMigrations(Database& database, const std::string& service,
                     const std::vector<std::string>& migrations);

} // namespace dc::server
