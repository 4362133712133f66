#pragma once

#include "server/common/Database.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace dc::server {

class SqliteConnection;

// One SQLite file in WAL mode. Writes go through one connection, one at a time; reads use a pool
// of connections and run beside the writer. synchronous=NORMAL with WAL keeps every committed
// transaction across a crash of the process (only a power loss can lose the last ones). The log
// is copied back into the file by a thread of its own, so that no write waits for that copy and
// its disk flush.
class SqliteDatabase : public Database {
public:
    explicit SqliteDatabase(const std::filesystem::path& file);
    ~SqliteDatabase() override;

    void Read(const std::function<void(SqlSession&)>& work) override;
    void Write(const std::function<void(SqlSession&)>& work) override;
    std::string_view kind() const override { return "sqlite"; }

private:
    std::unique_ptr<SqliteConnection> Open();
    void CheckpointNowAndThen();

    std::filesystem::path file;
    std::mutex writerMutex;
    std::unique_ptr<SqliteConnection> writer;
    std::mutex readersMutex;
    std::vector<std::unique_ptr<SqliteConnection>> idleReaders;
    std::mutex checkpointMutex;
    std::condition_variable checkpointWake;
    bool stopping = false;
    std::thread checkpointer; // last: started once the rest is ready
};

} // namespace dc::server
