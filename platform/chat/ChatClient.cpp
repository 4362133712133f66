/*
 * Runs the chat connection as a small state machine. Connect opens the transport, Service sends
 * the authentication once the transport is up, and the service's Authenticated reply moves the
 * state to Connected. The request methods encode a message and send it in that state only; in any
 * other they return false. Incoming bytes are decoded in Receive and become listener calls, so
 * nothing moves forward unless Service keeps being called.
 */
#include "platform/chat/ChatClient.h"

namespace dc {

using namespace wire;

// True means only that the connection took the bytes. A later refusal by the service arrives as
// OperationFailed and is kept in lastError_.
template <class M>
bool ChatClient::SendMessage(const M& message) {
    if (state_ != ChatState::Connected) return false;
    Bytes bytes = Encode(message);
    return !bytes.empty() && connection_.Send(bytes);
}

// The state is stored before the listener hears of it, so a request made from inside the callback
// is already judged by the new state.
void ChatClient::SetState(ChatState state) {
    state_ = state;
    listener_.OnChatStateChange(state);
}

bool ChatClient::Connect(const ChatSettings& settings, const std::string& appVersion,
                         const AuthenticationValues& auth) {
    if (state_ != ChatState::Disconnected) return false;
    // Kept because the authentication is sent later, from Service, when the transport reports that
    // it is connected.
    auth_ = auth;
    appVersion_ = appVersion;
    lastError_.clear();
    if (!connection_.Connect(settings.server, settings.port)) return false;
    SetState(ChatState::Connecting);
    return true;
}

void ChatClient::Disconnect() {
    if (state_ == ChatState::Disconnected || state_ == ChatState::Disconnecting) return;
    // The state becomes Disconnected only when Service polls the transport's own Disconnected
    // event.
    SetState(ChatState::Disconnecting);
    connection_.Disconnect();
}

bool ChatClient::Subscribe(const std::vector<std::string>& channels) {
    return SendMessage(wire::Subscribe{channels});
}

bool ChatClient::SendPrivateMessage(const std::string& target, const std::string& message) {
    return SendMessage(wire::SendPrivateMessage{target, message});
}

bool ChatClient::SetOnlineStatus(int status, std::optional<std::string> message) {
    // The flag tells no message from an empty one: nullopt sends (false, ""), while "" sends
    // (true, "").
    return SendMessage(SetStatus{status, message.has_value(), message.value_or("")});
}

bool ChatClient::AddFriends(const std::vector<std::string>& userIds) {
    return SendMessage(wire::AddFriends{userIds});
}

bool ChatClient::RemoveFriends(const std::vector<std::string>& userIds) {
    return SendMessage(wire::RemoveFriends{userIds});
}

void ChatClient::Service() {
    for (auto& incoming : connection_.Poll()) {
        using Kind = EnetClientConnection::Incoming::Kind;
        switch (incoming.kind) {
        case Kind::Connected: {
            // Sent directly, since SendMessage refuses everything until the state is Connected.
            Bytes auth = Encode(Authenticate{appVersion_, auth_.userId, "", auth_.parameters});
            connection_.Send(auth);
            break;
        }
        case Kind::Message:
            Receive(incoming.bytes);
            break;
        case Kind::Disconnected:
            SetState(ChatState::Disconnected);
            listener_.OnDisconnected();
            return;
        }
    }
}

void ChatClient::Receive(const Bytes& bytes) {
    auto decoded = Decode<ChatServerMessage>(bytes);
    if (!decoded.message) {
        lastError_ = "bad message from the chat service: " + decoded.error;
        Disconnect();
        return;
    }
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, Authenticated>) {
                SetState(ChatState::Connected);
                listener_.OnConnected();
            } else if constexpr (std::is_same_v<M, Disconnecting>) {
                lastError_ = m.message;
            } else if constexpr (std::is_same_v<M, Subscribed>) {
                listener_.OnSubscribed(m.channels, std::vector<bool>(m.channels.size(), true));
            } else if constexpr (std::is_same_v<M, PrivateMessageReceived>) {
                // Both directions of a conversation get the other user's name as channel: when "a"
                // writes to "b", a's echo is reported under "b", and so is b's answer.
                listener_.OnPrivateMessage(m.sender, m.text, m.sender == auth_.userId ? m.target : m.sender);
            } else if constexpr (std::is_same_v<M, StatusUpdate>) {
                listener_.OnStatusUpdate(m.userId, m.status, m.hasMessage, m.message);
            } else if constexpr (std::is_same_v<M, OperationFailed>) {
                lastError_ = m.message;
            }
        },
        *decoded.message);
}

} // namespace dc
