#pragma once

#include "server/common/Database.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace dc::server {

// Session tickets: 256 random bits as 64 hexadecimal characters, each bound to one account and
// expiring after `idleSeconds` without use. They live in the database (only their SHA-256, since a
// ticket is a credential), so that every back-end process on it accepts every ticket and a restart
// logs nobody out. An account keeps its `maxPerAccount` newest tickets; a further login ends the
// oldest, so repeated logins cannot fill the table. Thread-safe.
class Sessions {
public:
    static constexpr int64_t maxPerAccount = 4;

    Sessions(Database& database, int64_t idleSeconds) : database(database), idleSeconds(idleSeconds) {}

    std::string Create(const std::string& playerId, int64_t nowSeconds);
    // The ticket's account, restarting its idle time; nullopt for an unknown or expired ticket.
    std::optional<std::string> Use(const std::string& ticket, int64_t nowSeconds);
    // Ends every ticket of the account (after its password changed).
    void EndAll(const std::string& playerId);

private:
    Database& database;
    int64_t idleSeconds;
    std::atomic<uint64_t> createdSinceSweep = 0;
};

} // namespace dc::server
