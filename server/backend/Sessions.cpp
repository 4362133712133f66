#include "server/backend/Sessions.h"

#include "server/common/Random.h"

#include <functional>

namespace dc::server {

Sessions::Shard& Sessions::ShardOf(const std::string& ticket) {
    return shards[std::hash<std::string>()(ticket) % shards.size()];
}

Sessions::AccountShard& Sessions::AccountShardOf(const std::string& playerId) {
    return accountShards[std::hash<std::string>()(playerId) % accountShards.size()];
}

void Sessions::Forget(const std::string& ticket) {
    Shard& shard = ShardOf(ticket);
    std::lock_guard lock(shard.mutex);
    shard.sessions.erase(ticket);
}

std::optional<std::string> Sessions::RememberForAccount(const std::string& playerId,
                                                        const std::string& ticket) {
    AccountShard& shard = AccountShardOf(playerId);
    std::lock_guard lock(shard.mutex);
    std::deque<std::string>& tickets = shard.tickets[playerId];
    tickets.push_back(ticket);
    if (tickets.size() <= maxPerAccount) return std::nullopt;
    std::string oldest = std::move(tickets.front());
    tickets.pop_front();
    return oldest;
}

std::string Sessions::Create(const std::string& playerId, int64_t nowSeconds) {
    std::string ticket = RandomHex(32);
    if (std::optional<std::string> ended = RememberForAccount(playerId, ticket)) Forget(*ended);
    Shard& shard = ShardOf(ticket);
    std::lock_guard lock(shard.mutex);
    // Expired sessions are dropped now and then, so that abandoned tickets do not pile up.
    if (++shard.createdSinceSweep >= 4096) {
        shard.createdSinceSweep = 0;
        std::erase_if(shard.sessions,
                      [&](const auto& entry) { return nowSeconds - entry.second.lastUse >= idleSeconds; });
    }
    shard.sessions[ticket] = Session{playerId, nowSeconds};
    return ticket;
}

std::optional<std::string> Sessions::Use(const std::string& ticket, int64_t nowSeconds) {
    if (ticket.size() != 64) return std::nullopt;
    Shard& shard = ShardOf(ticket);
    std::lock_guard lock(shard.mutex);
    auto found = shard.sessions.find(ticket);
    if (found == shard.sessions.end()) return std::nullopt;
    if (nowSeconds - found->second.lastUse >= idleSeconds) {
        shard.sessions.erase(found);
        return std::nullopt;
    }
    found->second.lastUse = nowSeconds;
    return found->second.playerId;
}

void Sessions::EndAll(const std::string& playerId) {
    std::deque<std::string> tickets;
    {
        AccountShard& shard = AccountShardOf(playerId);
        std::lock_guard lock(shard.mutex);
        auto found = shard.tickets.find(playerId);
        if (found == shard.tickets.end()) return;
        tickets = std::move(found->second);
        shard.tickets.erase(found);
    }
    for (const std::string& ticket : tickets)
        Forget(ticket);
}

} // namespace dc::server
