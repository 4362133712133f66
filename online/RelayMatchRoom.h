#pragma once

#include "engine/core/Event.h"
#include "match/MatchRelay.h"
#include "matchscreen/MatchRoom.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace dc {

class RelayClient;

// The relay room as the match and the match screen see it, over the device's relay client.
// Events go out reliably to the other players of the room; a content that is neither a number
// nor a text arrives as an empty text, which every handler drops as not well formed.
//
// Arriving events are handed to the handlers in the order they came, except those that
// `holdIncoming` says must wait (the board's events while it still plays an earlier roll, walk or
// computer turn): each device then applies another device's roll, move and turn end in the order
// they happened there, even when they arrive closer together than they take to play, while
// chat and the other room events pass them. The events `keepsOrder` names (the board's) never
// pass one another.
class RelayMatchRoom final : public MatchRelay, public MatchRoom {
public:
    explicit RelayMatchRoom(RelayClient& client);
    ~RelayMatchRoom() override;

    void RaiseEvent(std::uint8_t code, const RelayContent& content) override;
    // An event without content (171, 173, 174).
    void RaiseEmptyEvent(std::uint8_t code);
    int AddEventHandler(EventHandler handler) override;
    void RemoveEventHandler(int handlerId) override;
    std::string NicknameOf(int senderId) const override;

    std::vector<std::string> PlayerNicknames() const override;
    void SetBackgroundTimeout(float seconds) override;
    void LeaveRoom() override;

    // The client is going away: from now on nothing is sent and nothing arrives.
    void Detach();
    // Hands the held events on as far as `holdIncoming` allows; called once per frame.
    void Release();
    // Events wait for the board: Release has more to do in a later frame.
    bool holding() const { return !held_.empty(); }
    std::function<bool(std::uint8_t code)> holdIncoming;
    std::function<bool(std::uint8_t code)> keepsOrder;
    // Another player left the room. The leave takes its place behind that player's events and
    // waits as a turn end does (it may hand the turn on), so that every device takes the seat out
    // of play at the same point of the match; then `onPlayerLeft` hears it.
    void PlayerLeft(const std::string& nickname);
    std::function<void(const std::string& nickname)> onPlayerLeft;

    // Events this device put into a room and events it received from one, so that a driver of
    // several devices can wait until nothing is under way.
    std::uint64_t raised() const { return raised_; }
    std::uint64_t received() const { return received_; }
    // Observers for measurements (load generator): called after each raise and each arrival.
    std::function<void(std::uint8_t code)> onRaised;
    std::function<void(std::uint8_t code, int senderId)> onReceived;

private:
    struct Arrival {
        std::uint8_t code;
        RelayContent content;
        int senderId;
        std::string sender; // the sender's nickname as the room knew it on arrival
        bool leave = false; // the player `content` names left the room
    };
    std::deque<Arrival>::iterator NextDeliverable();

    RelayClient* client_;
    int clientHandler_ = 0;
    std::deque<Arrival> held_;
    const Arrival* delivering_ = nullptr;
    Event<std::uint8_t, const RelayContent&, int> handlers_;
    std::uint64_t raised_ = 0;
    std::uint64_t received_ = 0;
};

} // namespace dc
