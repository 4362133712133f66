#pragma once

#include "match/MatchRelay.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dc {

// For one device's tests: the room as this device sees it — the nicknames behind the sender
// numbers, what the device raised, and events delivered as if the room's players had sent them.
class TestRoomRelay : public MatchRelay {
public:
    explicit TestRoomRelay(std::map<int, std::string> nicknames) : nicknames(std::move(nicknames)) {}

    void RaiseEvent(std::uint8_t code, const RelayContent& content) override {
        raised.push_back({code, content});
    }
    int AddEventHandler(EventHandler handler) override {
        handlers[++lastId] = std::move(handler);
        return lastId;
    }
    void RemoveEventHandler(int id) override { handlers.erase(id); }
    std::string NicknameOf(int senderId) const override {
        auto found = nicknames.find(senderId);
        return found == nicknames.end() ? "" : found->second;
    }
    // An event from the room's player `sender`.
    template <class Code>
    void Deliver(Code code, RelayContent content, int sender) {
        for (auto& [id, handler] : handlers)
            handler(static_cast<std::uint8_t>(code), content, sender);
    }

    std::vector<std::pair<std::uint8_t, RelayContent>> raised;
    std::map<int, EventHandler> handlers;
    std::map<int, std::string> nicknames;
    int lastId = 0;
};

} // namespace dc
