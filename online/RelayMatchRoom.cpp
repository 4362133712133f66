/*
 * Queues what the relay client receives and passes it to the match's handlers once the board can
 * take it. The client's callback and PlayerLeft append to one queue, and Release empties it one
 * arrival at a time, to the handlers or, for a leave, to onPlayerLeft. Without the two hooks that
 * decide on waiting and order, nothing is held. Outgoing events skip the queue and are counted
 * only if the client accepts them.
 */
#include "online/RelayMatchRoom.h"

#include "match/EnumPhoton.h"
#include "platform/relay/RelayClient.h"

#include <algorithm>
#include <utility>

namespace dc {

namespace {

RelayContent ContentOf(const wire::Value& value) {
    if (value.isInt()) return value.asInt();
    if (value.isString()) return value.asString();
    return std::string();
}

wire::Value ValueOf(const RelayContent& content) {
    if (const int* number = std::get_if<int>(&content)) return wire::Value(int32_t(*number));
    return wire::Value(std::get<std::string>(content));
}

} // namespace

RelayMatchRoom::RelayMatchRoom(RelayClient& client) : client_(&client) {
    // The callback captures this object, so Detach has to remove it before the object goes. The
    // nickname is looked up on arrival, since the sender may have left the room by the time of
    // delivery.
    clientHandler_ = client.AddEventHandler([this](uint8_t code, const wire::Value& content, int sender) {
        ++received_;
        if (onReceived) onReceived(code, sender);
        held_.push_back({code, ContentOf(content), sender, NicknameOf(sender)});
        Release();
    });
}

RelayMatchRoom::~RelayMatchRoom() {
    Detach();
}

// May run twice, from the connection's teardown and again from the destructor; the null client
// makes the second call harmless. Events still held are dropped undelivered.
void RelayMatchRoom::Detach() {
    if (client_) client_->RemoveEventHandler(clientHandler_);
    client_ = nullptr;
    held_.clear();
}

std::deque<RelayMatchRoom::Arrival>::iterator RelayMatchRoom::NextDeliverable() {
    // A board event never passes an earlier one that waits, even when it would not wait itself:
    // a seat's finish behind its held roll and walk belongs after them.
    bool boardEventWaiting = false;
    for (auto arrival = held_.begin(); arrival != held_.end(); ++arrival) {
        const bool boardEvent = keepsOrder && keepsOrder(arrival->code);
        // With a waiting roll, a chat and a finish queued, the chat is returned first. The finish
        // is passed over even if holdIncoming would let it go, because the roll has set the flag.
        if (!(boardEvent && boardEventWaiting) && !(holdIncoming && holdIncoming(arrival->code)))
            return arrival;
        boardEventWaiting = boardEventWaiting || boardEvent;
    }
    return held_.end();
}

void RelayMatchRoom::Release() {
    // Each delivery may change what the board is doing, so the search starts over after it.
    for (auto next = NextDeliverable(); next != held_.end(); next = NextDeliverable()) {
        // Taken out of the queue before delivery, because a handler may call back into this room
        // and change the queue, which would invalidate the iterator.
        const Arrival arrival = std::move(*next);
        held_.erase(next);
        if (!arrival.leave) {
            // The previous pointer is put back afterwards, so a delivery nested inside a handler
            // leaves the outer one's sender intact for NicknameOf.
            const Arrival* outer = std::exchange(delivering_, &arrival);
            handlers_.Invoke(arrival.code, arrival.content, arrival.senderId);
            delivering_ = outer;
        } else if (onPlayerLeft)
            onPlayerLeft(std::get<std::string>(arrival.content));
    }
}

void RelayMatchRoom::PlayerLeft(const std::string& nickname) {
    if (!client_) return;
    // Carries the turn end's code so that both hooks treat it like one; the leave flag keeps it
    // away from the event handlers.
    held_.push_back({std::uint8_t(EnumPhoton::NextPlayerTurn), nickname, -1, "", true});
    Release();
}

void RelayMatchRoom::RaiseEvent(std::uint8_t code, const RelayContent& content) {
    if (!client_ || !client_->RaiseEvent(code, ValueOf(content))) return;
    ++raised_;
    if (onRaised) onRaised(code);
}

void RelayMatchRoom::RaiseEmptyEvent(std::uint8_t code) {
    if (!client_ || !client_->RaiseEvent(code)) return;
    ++raised_;
    if (onRaised) onRaised(code);
}

int RelayMatchRoom::AddEventHandler(EventHandler handler) {
    return static_cast<int>(handlers_.AddListener(std::move(handler)));
}

void RelayMatchRoom::RemoveEventHandler(int handlerId) {
    handlers_.RemoveListener(static_cast<std::uint64_t>(handlerId));
}

std::string RelayMatchRoom::NicknameOf(int senderId) const {
    // An event held here while its sender left the room is still that sender's.
    if (delivering_ && delivering_->senderId == senderId && !delivering_->sender.empty())
        return delivering_->sender;
    const RelayRoom* room = client_ ? client_->CurrentRoom() : nullptr;
    const RelayPlayer* player = room ? room->GetPlayer(senderId) : nullptr;
    return player ? player->nickName : std::string();
}

std::vector<std::string> RelayMatchRoom::PlayerNicknames() const {
    std::vector<std::string> nicknames;
    if (const RelayRoom* room = client_ ? client_->CurrentRoom() : nullptr)
        for (const RelayPlayer& player : room->players)
            nicknames.push_back(player.nickName);
    return nicknames;
}

void RelayMatchRoom::SetBackgroundTimeout(float seconds) {
    if (client_) client_->backgroundTimeout = seconds;
}

void RelayMatchRoom::LeaveRoom() {
    if (client_) client_->LeaveRoom();
}

} // namespace dc
