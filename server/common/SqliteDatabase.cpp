#include "server/common/SqliteDatabase.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <fcntl.h>
#include <future>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace dc::server {

class SqliteConnection : public SqlSession {
public:
    explicit SqliteConnection(const std::filesystem::path& file) {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            std::string message = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            throw DatabaseError("cannot open " + file.string() + ": " + message);
        }
        sqlite3_busy_timeout(db, 5000);
        // In place of SQLite's own checkpoints after a commit (see WriteWhatArrives).
        sqlite3_wal_hook(db, &SqliteConnection::Committed, this);
        Run("PRAGMA journal_mode=WAL");
        Run("PRAGMA synchronous=NORMAL");
        Run("PRAGMA foreign_keys=ON");
    }

    ~SqliteConnection() override {
        for (auto& [sql, statement] : statements)
            sqlite3_finalize(statement);
        sqlite3_close(db);
    }

    void Run(std::string_view sql) { Query(sql, {}); }
    // Rolls back the open transaction, if the failure that called for it left one.
    void EndTransaction() {
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // Copies the log back into the database file once it holds `pages` pages or more, without
    // waiting for readers.
    void CheckpointPast(int pages) {
        if (logPages < pages) return;
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        logPages = 0;
    }

    SqlRows Query(std::string_view sql, const std::vector<SqlParam>& params) override {
        sqlite3_stmt* statement = Prepare(sql);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        Bind(statement, params);
        SqlRows rows;
        int columns = sqlite3_column_count(statement);
        for (;;) {
            int step = sqlite3_step(statement);
            if (step == SQLITE_DONE) break;
            if (step != SQLITE_ROW) {
                std::string message = sqlite3_errmsg(db);
                sqlite3_reset(statement);
                throw DatabaseError("sqlite: " + message);
            }
            SqlRow& row = rows.emplace_back();
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                    row.columns.emplace_back();
                } else {
                    auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    row.columns.emplace_back(std::string(text, sqlite3_column_bytes(statement, c)));
                }
            }
        }
        lastChanges = sqlite3_changes(db);
        sqlite3_reset(statement);
        return rows;
    }

    int64_t Changes() override { return lastChanges; }

private:
    sqlite3_stmt* Prepare(std::string_view sql) {
        auto found = statements.find(sql);
        if (found != statements.end()) return found->second;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr) != SQLITE_OK)
            throw DatabaseError("sqlite: " + std::string(sqlite3_errmsg(db)));
        statements.emplace(std::string(sql), statement);
        return statement;
    }

    // Placeholders are named "$N"; SQLite numbers them by first appearance, so map each by name.
    void Bind(sqlite3_stmt* statement, const std::vector<SqlParam>& params) {
        int count = sqlite3_bind_parameter_count(statement);
        for (int i = 1; i <= count; ++i) {
            const char* name = sqlite3_bind_parameter_name(statement, i);
            size_t number = 0;
            std::string_view digits = name ? std::string_view(name + 1) : std::string_view();
            auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
            if (!name || name[0] != '$' || error != std::errc() || number == 0 || number > params.size())
                throw DatabaseError("sqlite: statement parameter without a value");
            const SqlParam& param = params[number - 1];
            int result;
            if (!param.text)
                result = sqlite3_bind_null(statement, i);
            else if (param.integer)
                result = sqlite3_bind_int64(statement, i, std::stoll(*param.text));
            else
                result = sqlite3_bind_text(statement, i, param.text->data(), int(param.text->size()),
                                           SQLITE_TRANSIENT);
            if (result != SQLITE_OK) throw DatabaseError("sqlite: " + std::string(sqlite3_errmsg(db)));
        }
    }

    static int Committed(void* self, sqlite3*, const char*, int pages) {
        static_cast<SqliteConnection*>(self)->logPages = pages;
        return SQLITE_OK;
    }

    sqlite3* db = nullptr;
    int logPages = 0; // in the log after this connection's last commit
    // Looked up by the statement's text without copying it.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> statements;
    int64_t lastChanges = 0;
};

namespace {

// SQLite gives the write-ahead log and its index the mode of the database file, so a database
// file that only its owner can read keeps the rest (reset links, hashes) private as well, in
// whatever process and under whatever umask it runs.
void KeepPrivate(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return; // SQLite reports why it cannot open the file
    ::fchmod(fd, 0600);
    ::close(fd);
    for (const char* suffix : {"-wal", "-shm"})
        ::chmod((file.string() + suffix).c_str(), 0600);
}

// SQLite's count of the memory it holds takes one lock for the whole process at every allocation,
// which every connection's statements then contend for; nothing here reads that count.
void ConfigureSqliteOnce() {
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

void InTransaction(SqliteConnection& connection, std::string_view begin,
                   const std::function<void(SqlSession&)>& work) {
    connection.Run(begin);
    try {
        work(connection);
        connection.Run("COMMIT");
    } catch (...) {
        try {
            connection.Run("ROLLBACK");
        } catch (const DatabaseError&) {
            // The failed statement may already have ended the transaction.
        }
        throw;
    }
}

} // namespace

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file) : file(file) {
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    KeepPrivate(file);
    ConfigureSqliteOnce();
    writer = Open();
    writerThread = std::thread([this] { WriteWhatArrives(); });
}

SqliteDatabase::~SqliteDatabase() {
    {
        std::lock_guard lock(writesMutex);
        writerStopping = true;
    }
    writesArrived.notify_all();
    writerThread.join();
}

std::unique_ptr<SqliteConnection> SqliteDatabase::Open() {
    return std::make_unique<SqliteConnection>(file);
}

void SqliteDatabase::Read(const std::function<void(SqlSession&)>& work) {
    std::unique_ptr<SqliteConnection> connection;
    {
        std::lock_guard lock(readersMutex);
        if (!idleReaders.empty()) {
            connection = std::move(idleReaders.back());
            idleReaders.pop_back();
        }
    }
    if (!connection) connection = Open();
    // The connection goes back to the pool also when `work` refuses the request.
    struct GiveBack {
        SqliteDatabase& database;
        std::unique_ptr<SqliteConnection>& connection;
        ~GiveBack() {
            std::lock_guard lock(database.readersMutex);
            database.idleReaders.push_back(std::move(connection));
        }
    } giveBack{*this, connection};
    InTransaction(*connection, "BEGIN", work);
}

struct SqliteDatabase::PendingWrite {
    std::function<void(SqlSession&)> work;
    std::function<void(std::exception_ptr)> done;
    bool rerunnable; // `work` may run again after a rollback
    JobQueue* doneOn;
    std::exception_ptr failure;
};

void SqliteDatabase::Write(const std::function<void(SqlSession&)>& work) {
    std::promise<void> committed;
    std::future<void> result = committed.get_future();
    Enqueue({std::ref(work),
             [&](std::exception_ptr failure) {
                 if (failure)
                     committed.set_exception(failure);
                 else
                     committed.set_value();
             },
             false, nullptr, nullptr});
    result.get();
}

void SqliteDatabase::WriteThen(std::function<void(SqlSession&)> work,
                               std::function<void(std::exception_ptr)> done, JobQueue* doneOn) {
    Enqueue({std::move(work), std::move(done), true, doneOn, nullptr});
}

void SqliteDatabase::Enqueue(PendingWrite write) {
    {
        std::lock_guard lock(writesMutex);
        waitingWrites.push_back(std::move(write));
    }
    writesArrived.notify_one();
}

void SqliteDatabase::WriteWhatArrives() {
    std::vector<PendingWrite> group;
    std::unique_lock lock(writesMutex);
    for (;;) {
        writesArrived.wait(lock, [this] { return writerStopping || !waitingWrites.empty(); });
        if (waitingWrites.empty()) return;
        group.swap(waitingWrites);
        lock.unlock();
        Commit(group);
        HandBack(group);
        group.clear();
        // The log is copied back into the file here, between two groups and after the answers:
        // only with no frame left uncopied can the next group start the log over from its
        // beginning. Copied by another connection, beside the writer, it never is between two
        // commits and grows without end (gigabytes a minute under load).
        writer->CheckpointPast(1000);
        lock.lock();
    }
}

// The writer is the one thread every write waits for: the ends of a group's writes (answers to
// build, requests to free) go to the loops that asked for them, one job a loop, in the group's
// order.
void SqliteDatabase::HandBack(std::vector<PendingWrite>& group) {
    std::vector<std::pair<JobQueue*, std::vector<PendingWrite>>> batches;
    for (PendingWrite& write : group) {
        if (!write.doneOn) {
            write.done(write.failure);
            continue;
        }
        auto batch = std::find_if(batches.begin(), batches.end(),
                                  [&write](const auto& batch) { return batch.first == write.doneOn; });
        if (batch == batches.end()) batch = batches.insert(batches.end(), {write.doneOn, {}});
        batch->second.push_back(std::move(write));
    }
    for (auto& [queue, writes] : batches)
        queue->Post([writes = std::make_shared<std::vector<PendingWrite>>(std::move(writes))] {
            for (PendingWrite& write : *writes)
                write.done(write.failure);
        });
}

void SqliteDatabase::FailAll(std::vector<PendingWrite>& group, std::exception_ptr failure) {
    for (PendingWrite& write : group)
        if (!write.failure) write.failure = failure;
}

// A savepoint per write costs two statements and a copy of every page the write changes; a
// group of writes that can run again goes without, and should one of them fail, the group is
// rolled back and the others run again with savepoints, as do the next groups for a while (so
// that writes bound to fail cost a second run of a group only now and then).
void SqliteDatabase::Commit(std::vector<PendingWrite>& group) {
    bool rerunnable =
        std::all_of(group.begin(), group.end(), [](const PendingWrite& write) { return write.rerunnable; });
    if (rerunnable && groupsWithSavepoints == 0) {
        if (CommitWithoutSavepoints(group)) return;
        groupsWithSavepoints = 64;
    } else if (groupsWithSavepoints > 0) {
        --groupsWithSavepoints;
    }
    CommitWithSavepoints(group);
}

bool SqliteDatabase::CommitWithoutSavepoints(std::vector<PendingWrite>& group) {
    try {
        writer->Run("BEGIN IMMEDIATE");
    } catch (const DatabaseError&) {
        FailAll(group, std::current_exception());
        return true;
    }
    for (PendingWrite& write : group) {
        try {
            write.work(*writer);
        } catch (...) {
            write.failure = std::current_exception();
            writer->EndTransaction();
            return false;
        }
    }
    try {
        writer->Run("COMMIT");
    } catch (const DatabaseError&) {
        writer->EndTransaction();
        FailAll(group, std::current_exception());
    }
    return true;
}

void SqliteDatabase::CommitWithSavepoints(std::vector<PendingWrite>& group) {
    auto failAll = [&](std::exception_ptr failure) { FailAll(group, failure); };
    try {
        writer->Run("BEGIN IMMEDIATE");
    } catch (const DatabaseError&) {
        return failAll(std::current_exception());
    }
    for (PendingWrite& write : group) {
        if (write.failure) continue; // failed on the run without savepoints
        try {
            writer->Run("SAVEPOINT one_write");
            write.work(*writer);
            writer->Run("RELEASE one_write");
        } catch (...) {
            write.failure = std::current_exception();
            try {
                writer->Run("ROLLBACK TO one_write");
                writer->Run("RELEASE one_write");
            } catch (const DatabaseError&) {
                // Some failures (a full disk, a broken file) end the whole transaction: nothing
                // of the group is kept.
                writer->EndTransaction();
                return failAll(std::current_exception());
            }
        }
    }
    try {
        writer->Run("COMMIT");
    } catch (const DatabaseError&) {
        writer->EndTransaction();
        failAll(std::current_exception());
    }
}

} // namespace dc::server
