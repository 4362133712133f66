#pragma once

#include "server/common/Database.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace dc::server {

class SqliteConnection;

// One SQLite file in WAL mode. Writes go through one connection; reads use a pool of connections
// and run beside the writer. synchronous=NORMAL with WAL keeps every committed transaction across
// a crash of the process (only a power loss can lose the last ones).
//
// Writes are carried out by one thread of their own, which also calls WriteThen's `done` (unless it names
// a queue for it). Those that arrive
// while it commits are grouped: it runs them all, each in a savepoint of its own (see Commit), in one
// transaction, and every caller returns only once that transaction is committed. A commit writes each page it
// changed once, so a group costs little more than one write.
class SqliteDatabase : public Database {
public:
    explicit SqliteDatabase(const std::filesystem::path& file);
    ~SqliteDatabase() override;

    void Read(const std::function<void(SqlSession&)>& work) override;
    void Write(const std::function<void(SqlSession&)>& work) override;
    void WriteThen(std::function<void(SqlSession&)> work, std::function<void(std::exception_ptr)> done,
                   JobQueue* doneOn = nullptr) override;
    std::string_view kind() const override { return "sqlite"; }

private:
    struct PendingWrite;

    std::unique_ptr<SqliteConnection> Open();
    void WriteWhatArrives();
    void Enqueue(PendingWrite write);
    // Runs the group in one transaction on the writer.
    void Commit(std::vector<PendingWrite>& group);
    // False when a write failed: the transaction is rolled back and that write has its failure.
    bool CommitWithoutSavepoints(std::vector<PendingWrite>& group);
    void CommitWithSavepoints(std::vector<PendingWrite>& group);
    // Once the group is committed or has failed: calls or hands over the `done` of its writes.
    static void HandBack(std::vector<PendingWrite>& group);
    // Gives every write of the group that has not failed yet this failure.
    static void FailAll(std::vector<PendingWrite>& group, std::exception_ptr failure);

    std::filesystem::path file;
    std::unique_ptr<SqliteConnection> writer;
    std::mutex readersMutex;
    std::vector<std::unique_ptr<SqliteConnection>> idleReaders;
    std::mutex writesMutex;
    std::condition_variable writesArrived;
    std::vector<PendingWrite> waitingWrites;
    bool writerStopping = false;
    int groupsWithSavepoints = 0; // writer thread only
    // Last: started once the rest is ready.
    std::thread writerThread;
};

} // namespace dc::server
