#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace dc {

// A relay event's content: a ";"-separated text or a single integer.
using RelayContent = std::variant<int, std::string>;

// The relay room as the match sees it. Events are raised reliably to every other player of the
// room, not cached and not delivered back to the sender.
class MatchRelay {
public:
    using EventHandler = std::function<void(std::uint8_t code, const RelayContent& content, int senderId)>;

    virtual ~MatchRelay() = default;
    virtual void RaiseEvent(std::uint8_t code, const RelayContent& content) = 0;
    // Registers a handler for every event of the room; the returned number removes it again.
    virtual int AddEventHandler(EventHandler handler) = 0;
    virtual void RemoveEventHandler(int handlerId) = 0;
    // The nickname (back-end identifier) of the room's player with that sender number, or "".
    virtual std::string NicknameOf(int senderId) const = 0;
};

// Offline play: there is no room, nothing is sent and nothing arrives.
class OfflineMatchRelay final : public MatchRelay {
public:
    void RaiseEvent(std::uint8_t, const RelayContent&) override {}
    int AddEventHandler(EventHandler) override { return 0; }
    void RemoveEventHandler(int) override {}
    std::string NicknameOf(int) const override { return {}; }
};

} // namespace dc
