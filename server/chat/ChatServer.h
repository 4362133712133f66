#pragma once

#include "server/chat/PresenceDirectory.h"
#include "server/common/EnetService.h"
#include "wire/ChatMessages.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace dc::server {

inline EnetServiceOptions ChatTransportDefaults() {
    EnetServiceOptions transport;
    // 8 hosts of 4,095 peers: room for 20,000 players and more, however unevenly the kernel
    // spreads them over the hosts' sockets.
    transport.hosts = 8;
    transport.maxMessagesPerSecond = 50;
    transport.messageBurst = 100;
    transport.maxMessageBytes = 16 * 1024;
    return transport;
}

struct ChatServerOptions {
    EnetServiceOptions transport = ChatTransportDefaults();
    // Same relay tokens as the relay service.
    std::string tokenKey;
    std::string appId;
    size_t maxFriends = 1024; // presence subscriptions of one user
    // With a Redis URL this chat is one node of a cluster: presence and private messages reach
    // players on every node (RedisPresenceDirectory). Empty: one chat with in-memory presence.
    std::string redisUrl;
    std::string redisPrefix = "dicecourt";
    std::string advertisedHost = "127.0.0.1";
    std::chrono::milliseconds heartbeat{1000};
};

// The chat service: public channels, private messages (to the target and echoed to the sender)
// and presence for friend subscriptions.
class ChatServer : private EnetHandler, private PresenceListener {
public:
    ChatServer();
    ~ChatServer() override;

    uint16_t Start(const ChatServerOptions& options);
    void Stop();
    uint16_t port() const { return service_.port(); }

private:
    struct Session {
        PeerRef peer;
        bool authenticated = false;
        std::string userId;
        std::set<std::string> channels;
        std::set<std::string> friends;
    };

    void OnConnected(PeerRef peer) override;
    void OnMessage(PeerRef peer, std::span<const uint8_t> bytes) override;
    void OnDisconnected(PeerRef peer) override;
    void Receive(PeerRef peer, const wire::Decoded<wire::ChatClientMessage>& decoded);
    void OnRemoteStatus(const std::string& userId, const PresenceStatus& status) override;
    void OnRemotePrivateMessage(const wire::PrivateMessageReceived& message) override;
    void OnConnectedElsewhere(const std::string& userId) override;

    void Handle(Session& s, const wire::Authenticate& m);
    void Handle(Session& s, const wire::Subscribe& m);
    void Handle(Session& s, const wire::SendPrivateMessage& m);
    void Handle(Session& s, const wire::SetStatus& m);
    void Handle(Session& s, const wire::AddFriends& m);
    void Handle(Session& s, const wire::RemoveFriends& m);

    // Ends a session; announceOffline is false when the same player has connected again.
    void EndSession(uint64_t key, bool announceOffline);
    void Announce(const std::string& userId, const PresenceStatus& status);
    template <class M>
    void SendTo(PeerRef peer, const M& message);
    // Sends what the handlers queued, once the lock is released.
    void SendQueued();

    // Messages decided under the lock and sent after it, so that one host thread's fan-out does
    // not hold up the others. Each thread sends in the order it decided, which keeps a user's
    // presence changes in order: they are all decided on the thread of that user's connection.
    struct Outgoing {
        std::vector<PeerRef> receivers;
        SharedBytes bytes;
    };
    static thread_local std::vector<Outgoing> queued_;

    ChatServerOptions options_;
    std::mutex mutex_; // everything below; the host threads share it
    std::unordered_map<uint64_t, Session> sessions_;
    std::unordered_map<std::string, uint64_t> sessionByUser_;
    // user → the connections subscribed to its presence, in no order: one notice is sent to all.
    std::unordered_map<std::string, std::vector<PeerRef>> watchers_;
    std::unique_ptr<PresenceDirectory> presence_;
    bool stopping_ = false; // no more sends from the other nodes' notices
    EnetService service_;   // last: stopped and destroyed before the state it calls into
};

} // namespace dc::server
