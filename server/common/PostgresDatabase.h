#pragma once

#include "server/common/Database.h"

#include <mutex>

namespace dc::server {

// PostgreSQL through libpqxx: a pool of connections, one transaction per call. Statements are
// prepared once per connection.
class PostgresDatabase : public Database {
public:
    explicit PostgresDatabase(std::string url);
    ~PostgresDatabase() override;

    void Read(const std::function<void(SqlSession&)>& work) override;
    void Write(const std::function<void(SqlSession&)>& work) override;
    std::string_view kind() const override { return "postgresql"; }

    struct Connection;

private:
    void Run(const std::function<void(SqlSession&)>& work);

    std::string url;
    std::mutex mutex;
    std::vector<std::unique_ptr<Connection>> idle;
};

} // namespace dc::server
