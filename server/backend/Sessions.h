#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace dc::server {

// Session tickets: 256 random bits as 64 hexadecimal characters, each bound to one account and
// expiring after `idleSeconds` without use. An account keeps its `maxPerAccount` newest tickets;
// a further login ends the oldest, so repeated logins cannot fill the memory. Thread-safe.
class Sessions {
public:
    static constexpr size_t maxPerAccount = 4;

    explicit Sessions(int64_t idleSeconds) : idleSeconds(idleSeconds) {}

    std::string Create(const std::string& playerId, int64_t nowSeconds);
    // The ticket's account, restarting its idle time; nullopt for an unknown or expired ticket.
    std::optional<std::string> Use(const std::string& ticket, int64_t nowSeconds);
    // Ends every ticket of the account (after its password changed).
    void EndAll(const std::string& playerId);

private:
    struct Session {
        std::string playerId;
        int64_t lastUse = 0;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Session> sessions;
        uint64_t createdSinceSweep = 0;
    };

    struct AccountShard {
        std::mutex mutex;
        std::unordered_map<std::string, std::deque<std::string>> tickets; // oldest first
    };

    Shard& ShardOf(const std::string& ticket);
    AccountShard& AccountShardOf(const std::string& playerId);
    void Forget(const std::string& ticket);
    // Keeps `ticket` among the account's newest; returns the ticket it pushes out, if any.
    std::optional<std::string> RememberForAccount(const std::string& playerId, const std::string& ticket);

    int64_t idleSeconds;
    std::array<Shard, 16> shards;
    std::array<AccountShard, 16> accountShards;
};

} // namespace dc::server
