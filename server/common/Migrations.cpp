#include "server/common/Migrations.h"

namespace dc::server {

namespace {

// Processes of a cluster that start together migrate one at a time: on PostgreSQL each migration
// transaction first takes one advisory lock (SQLite's write transactions are serialized anyway).
// Without it, two "CREATE TABLE IF NOT EXISTS" at once fail one of the processes.
void MigrateAlone(SqlSession& sql, const Database& database) {
    if (database.kind() == "postgresql") sql.Query("SELECT pg_advisory_xact_lock(7350001)");
}

} // namespace

void ApplyMigrations(Database& database, const std::string& service,
                     const std::vector<std::string>& migrations) {
    database.Write([&](SqlSession& sql) {
        MigrateAlone(sql, database);
        sql.Query("CREATE TABLE IF NOT EXISTS schema_migrations ("
                  "service TEXT NOT NULL, version BIGINT NOT NULL, PRIMARY KEY (service, version))");
    });
    for (size_t i = 0; i < migrations.size(); ++i) {
        int64_t version = int64_t(i) + 1;
        database.Write([&](SqlSession& sql) {
            MigrateAlone(sql, database);
            SqlRows done = sql.Query("SELECT 1 FROM schema_migrations WHERE service = $1 AND version = $2",
                                     {service, version});
            if (!done.empty()) return;
            sql.Query(migrations[i]);
            sql.Query("INSERT INTO schema_migrations (service, version) VALUES ($1, $2)", {service, version});
        });
    }
}

} // namespace dc::server
