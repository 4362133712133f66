// The storage's share of a back-end request: one user-data upsert and one record read on SQLite.
#include "server/common/Database.h"
#include "server/common/Migrations.h"
#include "server/common/TestStorage.h"

#include <benchmark/benchmark.h>

using namespace dc::server;

namespace {

struct Storage {
    Storage() : database(OpenDatabase("", dir.path())) {
        ApplyMigrations(*database, "bench",
                        {"CREATE TABLE data (account TEXT NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL, "
                         "PRIMARY KEY (account, name))"});
    }
    // Declared before `database`, so the path exists when the constructor opens the storage;
    // members are destroyed in reverse, so the database goes before its directory.
    TempDir dir;
    std::unique_ptr<Database> database;
};

void BM_SqliteUpsert(benchmark::State& state) {
    Storage storage;
    int64_t i = 0;
    for (auto _ : state)
        storage.database->Write([&](SqlSession& sql) {
            // The braced list is evaluated left to right, so the account is built before `++i`:
            // the first run stores 1 under A0, the 65th (i = 64) overwrites A0 with 65. From then
            // on the table stays at 64 rows and each write is an update.
            sql.Query(
                "INSERT INTO data (account, name, value) VALUES ($1, $2, $3) ON CONFLICT (account, name) "
                "DO UPDATE SET value = excluded.value",
                {"A" + std::to_string(i % 64), "Coins", ++i});
        });
}
BENCHMARK(BM_SqliteUpsert);

void BM_SqliteRecordRead(benchmark::State& state) {
    Storage storage;
    // Twelve records of one account are seeded in a single transaction ahead of the timed loop, so
    // this cost is not measured.
    storage.database->Write([](SqlSession& sql) {
        for (int key = 0; key < 12; ++key)
            sql.Query("INSERT INTO data (account, name, value) VALUES ($1, $2, $3)",
                      {"A", "K" + std::to_string(key), key});
    });
    for (auto _ : state)
        storage.database->Read([&](SqlSession& sql) {
            benchmark::DoNotOptimize(sql.Query("SELECT name, value FROM data WHERE account = $1", {"A"}));
        });
}
BENCHMARK(BM_SqliteRecordRead);

} // namespace

BENCHMARK_MAIN();
