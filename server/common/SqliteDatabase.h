#pragma once

#include "server/common/Database.h"

#include <mutex>

namespace dc::server {

class SqliteConnection;

// One SQLite file in WAL mode. Writes go through one connection, one at a time; reads use a pool
// of connections and run beside the writer. synchronous=NORMAL with WAL keeps every committed
// transaction across a crash of the process (only a power loss can lose the last ones).
class SqliteDatabase : public Database {
public:
    explicit SqliteDatabase(const std::filesystem::path& file);
    ~SqliteDatabase() override;

    void Read(const std::function<void(SqlSession&)>& work) override;
    void Write(const std::function<void(SqlSession&)>& work) override;
    std::string_view kind() const override { return "sqlite"; }

private:
    std::unique_ptr<SqliteConnection> Open();

    std::filesystem::path file;
    std::mutex writerMutex;
    std::unique_ptr<SqliteConnection> writer;
    std::mutex readersMutex;
    std::vector<std::unique_ptr<SqliteConnection>> idleReaders;
};

} // namespace dc::server
