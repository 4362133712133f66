#pragma once

#include "wire/ChatMessages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace dc::server {

struct PresenceStatus {
    int32_t status = 0; // 0 offline, 2 online, other numbers as the client set them
    bool hasMessage = false;
    std::string message;
};

// What the other chat nodes of a cluster pass to this one.
class PresenceListener {
public:
    virtual ~PresenceListener() = default;
    // A player on another node changed status (0: gone offline).
    virtual void OnRemoteStatus(const std::string& userId, const PresenceStatus& status) = 0;
    // A private message whose target is not on the sender's node.
    virtual void OnRemotePrivateMessage(const wire::PrivateMessageReceived& message) = 0;
    // The player connected again on another node: a session of it here is ended, not offline.
    virtual void OnConnectedElsewhere(const std::string& userId) = 0;
};

// Who is online with which status, and the way to the players of the other chat nodes. The
// in-memory one serves one process; RedisPresenceDirectory a cluster.
class PresenceDirectory {
public:
    virtual ~PresenceDirectory() = default;
    virtual void Set(const std::string& userId, const PresenceStatus& status) = 0;
    virtual std::optional<PresenceStatus> Get(const std::string& userId) const = 0;
    virtual void Clear(const std::string& userId) = 0;
    // A private message for a player who is not connected to this node.
    virtual void Forward(const wire::PrivateMessageReceived&) {}
    // The player authenticated on this node.
    virtual void Connected(const std::string&) {}
};

class InMemoryPresenceDirectory : public PresenceDirectory {
public:
    void Set(const std::string& userId, const PresenceStatus& status) override { statuses_[userId] = status; }
    std::optional<PresenceStatus> Get(const std::string& userId) const override {
        auto found = statuses_.find(userId);
        if (found == statuses_.end()) return std::nullopt;
        return found->second;
    }
    void Clear(const std::string& userId) override { statuses_.erase(userId); }

private:
    std::unordered_map<std::string, PresenceStatus> statuses_;
};

} // namespace dc::server
