#pragma once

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

// Who is online with which status. The seam for several chat nodes: a shared back end would
// implement it; this process uses the in-memory one.
class PresenceDirectory {
public:
    virtual ~PresenceDirectory() = default;
    virtual void Set(const std::string& userId, const PresenceStatus& status) = 0;
    virtual std::optional<PresenceStatus> Get(const std::string& userId) const = 0;
    virtual void Clear(const std::string& userId) = 0;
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
