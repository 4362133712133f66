/*
 * Runs each unit of work in its own transaction on a pooled connection. Run takes an idle
 * connection or opens one, wraps it in a session, hands that to the caller's function and commits
 * when the function returns. An exception from the function skips the commit, and the kind of
 * failure decides whether the connection is kept. The mutex guards only the idle list, so calls on
 * different threads work in parallel, each with a connection to itself.
 */
#include "server/common/PostgresDatabase.h"

#include <pqxx/pqxx>
#include <unordered_map>

namespace dc::server {

// A prepared statement exists only in the server session that made it, so the names are kept
// beside their connection and last as long as it does.
struct PostgresDatabase::Connection {
    explicit Connection(const std::string& url) : connection(url) {}

    pqxx::connection connection;
    std::unordered_map<std::string, std::string> prepared; // SQL → statement name
};

namespace {

class PostgresSession : public SqlSession {
public:
    PostgresSession(PostgresDatabase::Connection& connection, pqxx::work& transaction)
        : connection(connection), transaction(transaction) {}

    SqlRows Query(std::string_view sql, const std::vector<SqlParam>& params) override {
        std::vector<std::optional<std::string>> values;
        values.reserve(params.size());
        for (const SqlParam& param : params)
            values.push_back(param.text);
        pqxx::result result =
            transaction.exec_prepared(Statement(sql), pqxx::prepare::make_dynamic_params(values));
        // Saved because the result is gone once Query returns; Changes therefore reports the
        // latest statement only.
        lastChanges = result.affected_rows();
        SqlRows rows;
        rows.reserve(result.size());
        for (const auto& source : result) {
            SqlRow& row = rows.emplace_back();
            for (const auto& field : source) {
                if (field.is_null())
                    row.columns.emplace_back();
                else
                    row.columns.emplace_back(std::string(field.c_str(), field.size()));
            }
        }
        return rows;
    }

    int64_t Changes() override { return lastChanges; }

private:
    const std::string& Statement(std::string_view sql) {
        auto found = connection.prepared.find(std::string(sql));
        if (found != connection.prepared.end()) return found->second;
        // Entries are never removed, so the size gives an unused name: s0, then s1. It is stored
        // only after prepare has succeeded.
        std::string name = "s" + std::to_string(connection.prepared.size());
        connection.connection.prepare(name, std::string(sql));
        return connection.prepared.emplace(std::string(sql), name).first->second;
    }

    PostgresDatabase::Connection& connection;
    pqxx::work& transaction;
    int64_t lastChanges = 0;
};

} // namespace

PostgresDatabase::PostgresDatabase(std::string url) : url(std::move(url)) {
    // Connect once now so that a wrong URL fails at start, not at the first request.
    Run([](SqlSession&) {});
}

PostgresDatabase::~PostgresDatabase() = default;

void PostgresDatabase::Run(const std::function<void(SqlSession&)>& work) {
    std::unique_ptr<Connection> connection;
    {
        std::lock_guard lock(mutex);
        if (!idle.empty()) {
            connection = std::move(idle.back());
            idle.pop_back();
        }
    }
    // A connection goes back to the pool after any failure but a lost connection; by then its
    // transaction has been rolled back.
    auto giveBack = [&] {
        std::lock_guard lock(mutex);
        if (connection) idle.push_back(std::move(connection));
    };
    try {
        if (!connection) connection = std::make_unique<Connection>(url);
        pqxx::work transaction(connection->connection);
        PostgresSession session(*connection, transaction);
        work(session);
        transaction.commit();
    } catch (const pqxx::broken_connection& e) {
        // The connection is not given back, so it is closed during unwinding, and a later call
        // that finds none idle opens a new one.
        throw DatabaseError(std::string("postgresql: connection lost: ") + e.what());
    } catch (const pqxx::sql_error& e) {
        giveBack();
        throw DatabaseError(std::string("postgresql: ") + e.what());
    } catch (...) {
        // Exceptions thrown by the work itself reach the caller unchanged.
        giveBack();
        throw;
    }
    giveBack();
}

void PostgresDatabase::Read(const std::function<void(SqlSession&)>& work) {
    Run(work);
}

void PostgresDatabase::Write(const std::function<void(SqlSession&)>& work) {
    Run(work);
}

} // namespace dc::server
