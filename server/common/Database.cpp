/*
 * Holds the parts of database access that do not depend on the engine: reading typed columns, a
 * write with a completion callback, and choosing the engine from the URL.
 */
#include "server/common/Database.h"

#include "server/common/PostgresDatabase.h"
#include "server/common/SqliteDatabase.h"

#include <charconv>

namespace dc::server {

const std::string& SqlRow::Text(size_t i) const {
    // NULL raises DatabaseError, but an index past the row raises std::out_of_range from at().
    if (!columns.at(i)) throw DatabaseError("column " + std::to_string(i) + " is NULL");
    return *columns[i];
}

int64_t SqlRow::Int(size_t i) const {
    const std::string& text = Text(i);
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number that fits, so "12a" is refused rather than read as 12.
    if (error != std::errc() || end != text.data() + text.size())
        throw DatabaseError("column " + std::to_string(i) + " is not an integer");
    return value;
}

void Database::WriteThen(std::function<void(SqlSession&)> work, std::function<void(std::exception_ptr)> done,
                         JobQueue* doneOn) {
    // Write runs on the calling thread. `done` gets a null pointer on success, otherwise the
    // exception, so the caller sees no throw from the work itself.
    std::exception_ptr failure;
    try {
        Write(work);
    } catch (...) {
        failure = std::current_exception();
    }
    // Without a queue `done` runs right here, before WriteThen returns.
    if (!doneOn) return done(failure);
    doneOn->Post([done = std::move(done), failure] { done(failure); });
}

std::unique_ptr<Database> OpenDatabase(const std::string& url, const std::filesystem::path& dataDir) {
    if (url.empty()) return std::make_unique<SqliteDatabase>(dataDir / "dicecourt.db");
    if (url.starts_with("sqlite:")) return std::make_unique<SqliteDatabase>(url.substr(7));
    if (url.starts_with("postgresql://") || url.starts_with("postgres://"))
        return std::make_unique<PostgresDatabase>(url);
    throw DatabaseError("unknown database URL scheme (expected sqlite: or postgresql://)");
}

} // namespace dc::server
