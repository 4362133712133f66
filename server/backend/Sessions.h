#pragma once

#include "server/common/Database.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace dc::server {

// Session tickets: 256 random bits as 64 hexadecimal characters, each bound to one account and
// expiring after `idleSeconds` without use. They live in the database (only their SHA-256, since a
// ticket is a credential), so that every back-end process on it accepts every ticket and a restart
// logs nobody out. An account keeps its `maxPerAccount` newest tickets; a further login ends the
// oldest, so repeated logins cannot fill the table. Thread-safe.
//
// A ticket found in the database (or created here) is remembered for the rest of that second, so
// a client's burst of calls costs one lookup. A ticket ended by another process (or here, while
// one of its calls is under way) may therefore still be accepted for the rest of that second. The
// time of a use is written without waiting for it.
class Sessions {
public:
    static constexpr int64_t maxPerAccount = 4;

    Sessions(Database& database, int64_t idleSeconds) : database(database), idleSeconds(idleSeconds) {}

    // A new ticket's end: the ticket once it is stored, or the failure.
    using Created = std::function<void(std::exception_ptr failure, const std::string& ticket)>;

    // A ticket being made, for a caller that stores it within a write of its own.
    struct NewTicket {
        std::string ticket, hash;
        int64_t nowSeconds = 0;
        bool sweep = false;
        std::string playerId;           // the account, known by the time it is stored
        std::vector<std::string> ended; // tickets of the account this one pushes out
    };

    std::string Create(const std::string& playerId, int64_t nowSeconds);
    // Create without waiting for the storage; `done` may run on another thread (on `doneOn`, if
    // given).
    void CreateThen(const std::string& playerId, int64_t nowSeconds, Created done, JobQueue* doneOn);
    // The ticket's account, restarting its idle time; nullopt for an unknown or expired ticket.
    std::optional<std::string> Use(const std::string& ticket, int64_t nowSeconds);
    // Ends every ticket of the account (after its password changed).
    void EndAll(const std::string& playerId);

    NewTicket NewTicketAt(int64_t nowSeconds);
    // Stores the ticket in the caller's write; may run again on a rolled-back write.
    void Store(SqlSession& sql, NewTicket& made) const;
    // Once the write that stored it is committed.
    void Stored(const NewTicket& made);

private:
    struct Known {
        std::string playerId;
        int64_t second; // when the database last confirmed the ticket, or was last sent its use
    };
    // At most this many tickets are remembered; past it the memory starts afresh.
    static constexpr size_t maxKnown = 100000;

    std::optional<Known> KnownHere(const std::string& hash);
    void Remember(const std::string& hash, const std::string& playerId, int64_t nowSeconds);
    void Forget(const std::vector<std::string>& hashes);
    // A write whose failure is only logged.
    void WriteUnwaited(std::function<void(SqlSession&)> work);

    Database& database;
    int64_t idleSeconds;
    std::atomic<uint64_t> createdSinceSweep = 0;
    std::mutex knownMutex;
    std::unordered_map<std::string, Known> known; // by the ticket's hash
};

} // namespace dc::server
