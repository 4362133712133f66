#pragma once

#include "platform/relay/EnetClientConnection.h"
#include "platform/relay/RelayTypes.h"
#include "wire/ChatMessages.h"

#include <optional>
#include <string>
#include <vector>

namespace dc {

enum class ChatState { Disconnected, Connecting, Connected, Disconnecting };

// What the chat client tells its owner; every call runs inside ChatClient::Service.
class ChatClientListener {
public:
    virtual ~ChatClientListener() = default;
    virtual void OnConnected() {}
    virtual void OnDisconnected() {}
    virtual void OnChatStateChange(ChatState /*state*/) {}
    virtual void OnSubscribed(const std::vector<std::string>& /*channels*/,
                              const std::vector<bool>& /*results*/) {}
    // Also called with this client's own messages: the service echoes every private message.
    virtual void OnPrivateMessage(const std::string& /*sender*/, const std::string& /*message*/,
                                  const std::string& /*channelName*/) {}
    virtual void OnStatusUpdate(const std::string& /*user*/, int /*status*/, bool /*gotMessage*/,
                                const std::string& /*message*/) {}
};

struct ChatSettings {
    std::string server = "127.0.0.1";
    uint16_t port = 0;
    std::string appId;
};

namespace ChatUserStatus {
constexpr int Offline = 0;
constexpr int Online = 2;
} // namespace ChatUserStatus

// Client of the chat service. Non-blocking; Service() once per frame runs the listener calls.
class ChatClient {
public:
    explicit ChatClient(ChatClientListener& listener) : listener_(listener) {}

    bool Connect(const ChatSettings& settings, const std::string& appVersion,
                 const AuthenticationValues& auth);
    void Disconnect();
    void Service();

    bool Subscribe(const std::vector<std::string>& channels);
    bool SendPrivateMessage(const std::string& target, const std::string& message);
    bool SetOnlineStatus(int status, std::optional<std::string> message = std::nullopt);
    // Presence: the current status of each online friend arrives at once, then every change.
    bool AddFriends(const std::vector<std::string>& userIds);
    bool RemoveFriends(const std::vector<std::string>& userIds);

    ChatState state() const { return state_; }
    bool CanChat() const { return state_ == ChatState::Connected; }
    const std::string& userId() const { return auth_.userId; }
    // Why the service last refused a request or ended the connection.
    const std::string& lastError() const { return lastError_; }

private:
    template <class M>
    bool SendMessage(const M& message);
    void SetState(ChatState state);
    void Receive(const wire::Bytes& bytes);

    ChatClientListener& listener_;
    AuthenticationValues auth_;
    std::string appVersion_;
    EnetClientConnection connection_;
    ChatState state_ = ChatState::Disconnected;
    std::string lastError_;
};

} // namespace dc
