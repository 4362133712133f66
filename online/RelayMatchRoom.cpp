#include "online/RelayMatchRoom.h"

#include "platform/relay/RelayClient.h"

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
    clientHandler_ = client.AddEventHandler([this](uint8_t code, const wire::Value& content, int sender) {
        ++received_;
        if (onReceived) onReceived(code, sender);
        held_.push_back({code, ContentOf(content), sender});
        Release();
    });
}

RelayMatchRoom::~RelayMatchRoom() {
    Detach();
}

void RelayMatchRoom::Detach() {
    if (client_) client_->RemoveEventHandler(clientHandler_);
    client_ = nullptr;
    held_.clear();
}

void RelayMatchRoom::Release() {
    while (!held_.empty() && !(holdIncoming && holdIncoming(held_.front().code))) {
        const Arrival arrival = std::move(held_.front());
        held_.pop_front();
        handlers_.Invoke(arrival.code, arrival.content, arrival.senderId);
    }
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
