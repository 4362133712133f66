#pragma once

#include "server/common/JobQueue.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dc::server {

// A statement parameter: text, an integer or NULL. Values only ever travel as bound parameters.
struct SqlParam {
    std::optional<std::string> text;
    bool integer = false;

    SqlParam(std::nullopt_t) {}
    SqlParam(std::string value) : text(std::move(value)) {}
    SqlParam(std::string_view value) : text(std::string(value)) {}
    SqlParam(const char* value) : text(std::string(value)) {}
    SqlParam(int64_t value) : text(std::to_string(value)), integer(true) {}
    SqlParam(int value) : SqlParam(int64_t(value)) {}
};

struct SqlRow {
    std::vector<std::optional<std::string>> columns;

    bool IsNull(size_t i) const { return !columns.at(i); }
    const std::string& Text(size_t i) const;
    int64_t Int(size_t i) const;
};

using SqlRows = std::vector<SqlRow>;

// A failure of the storage itself (connection lost, disk full, constraint broken).
struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One open transaction. Statements use the placeholders $1, $2, ... and the SQL both engines
// share (TEXT, BIGINT, INSERT ... ON CONFLICT).
class SqlSession {
public:
    virtual ~SqlSession() = default;
    virtual SqlRows Query(std::string_view sql, const std::vector<SqlParam>& params = {}) = 0;
    // Rows changed by the last statement.
    virtual int64_t Changes() = 0;
};

class Database {
public:
    virtual ~Database() = default;
    // Runs `work` in one transaction. Write commits it durably before returning (it survives a
    // kill of the process); an exception from `work` rolls back and is rethrown.
    virtual void Read(const std::function<void(SqlSession&)>& work) = 0;
    virtual void Write(const std::function<void(SqlSession&)>& work) = 0;
    // Write without waiting: `done` is called once the transaction is committed (with nullptr) or
    // has failed (with the exception), maybe on another thread; it must not throw. `work` may be
    // run more than once, each time on a transaction rolled back from the run before, so it keeps
    // nothing of an earlier run. With `doneOn`, `done` runs there, and `work` and `done` are freed
    // there (the thread that commits does nothing else). Here: once, at once, on this thread.
    virtual void WriteThen(std::function<void(SqlSession&)> work,
                           std::function<void(std::exception_ptr)> done, JobQueue* doneOn = nullptr);
    // "sqlite" or "postgresql".
    virtual std::string_view kind() const = 0;
};

// `url` empty: SQLite in DIR/dicecourt.db. "sqlite:PATH": that SQLite file.
// "postgresql://..." or "postgres://...": PostgreSQL (libpq connection URI).
std::unique_ptr<Database> OpenDatabase(const std::string& url, const std::filesystem::path& dataDir);

} // namespace dc::server
