/*
 * Turns connection events from the ENet host threads, and notices from other nodes, into changes
 * of shared state and outgoing messages. Each event takes the one mutex, updates the maps, queues
 * its messages on the current thread and sends them after unlocking. A session is found by its
 * connection's key, a logged-in player by name through a second map, and `watchers_` is the
 * reverse of the sessions' friend sets. These must agree, so sessions are removed only through
 * `EndSession`, which updates all of them.
 */
#include "server/chat/ChatServer.h"

#include "server/chat/RedisPresenceDirectory.h"
#include "server/common/Authentication.h"

#include <algorithm>

namespace dc::server {

using namespace wire;

// Starts with a directory in memory, so `presence_` is never null, even for clients who arrive
// before `Start` has reached Redis.
ChatServer::ChatServer() : presence_(std::make_unique<InMemoryPresenceDirectory>()) {}

ChatServer::~ChatServer() {
    Stop();
}

uint16_t ChatServer::Start(const ChatServerOptions& options) {
    options_ = options;
    // The service starts first because the directory is given this node's address, which includes
    // the port.
    uint16_t port = service_.Start(options.transport, *this);
    if (port == 0 || options.redisUrl.empty()) return port;
    try {
        // Built before the lock is taken: it gets this object as its listener, and the listener's
        // methods take the same mutex, which cannot be locked twice by one thread.
        auto shared = std::make_unique<RedisPresenceDirectory>(
            RedisPresenceOptions{options.redisUrl, options.redisPrefix,
                                 options.advertisedHost + ":" + std::to_string(port), options.heartbeat},
            static_cast<PresenceListener&>(*this));
        std::lock_guard lock(mutex_);
        presence_ = std::move(shared);
        stopping_ = false;
    } catch (const RedisError&) {
        // A node that cannot reach Redis must not go on serving as if it were alone, so the
        // service is stopped before the error is passed on.
        service_.Stop();
        throw;
    }
    return port;
}

void ChatServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so a notice from another node that takes the lock afterwards queues
        // nothing.
        stopping_ = true;
    }
    service_.Stop();
}

thread_local std::vector<ChatServer::Outgoing> ChatServer::queued_;

void ChatServer::OnRemoteStatus(const std::string& userId, const PresenceStatus& status) {
    {
        std::lock_guard lock(mutex_);
        // Tells only the watchers connected here. The status is not stored again, so the notice is
        // not passed on a second time.
        if (!stopping_) Announce(userId, status);
    }
    SendQueued();
}

void ChatServer::OnRemotePrivateMessage(const PrivateMessageReceived& message) {
    {
        std::lock_guard lock(mutex_);
        auto target = sessionByUser_.find(message.target);
        // If the player is not connected here any more, the message is dropped and not forwarded
        // again.
        if (!stopping_ && target != sessionByUser_.end()) SendTo(sessions_.at(target->second).peer, message);
    }
    SendQueued();
}

void ChatServer::OnConnectedElsewhere(const std::string& userId) {
    {
        std::lock_guard lock(mutex_);
        auto session = sessionByUser_.find(userId);
        if (stopping_ || session == sessionByUser_.end()) return;
        // The peer is read from the session, so this has to come before `EndSession` erases it.
        service_.Disconnect(sessions_.at(session->second).peer,
                            uint8_t(DisconnectReason::ReplacedByNewConnection),
                            "ended: the same player connected again");
        EndSession(session->second, false);
    }
    SendQueued();
}

// Encodes at once, while the lock is held, so the queued bytes do not depend on state that may
// change before they are sent.
template <class M>
void ChatServer::SendTo(PeerRef peer, const M& message) {
    queued_.push_back({{peer}, std::make_shared<const Bytes>(Encode(message))});
}

// Must run on the thread that queued, after unlocking. The queue belongs to the thread, so
// anything left in it would wait for that thread's next event.
void ChatServer::SendQueued() {
    for (const Outgoing& outgoing : queued_)
        service_.Send(outgoing.receivers, outgoing.bytes);
    queued_.clear();
}

void ChatServer::OnConnected(PeerRef peer) {
    std::lock_guard lock(mutex_);
    sessions_[peer.key()].peer = peer;
}

void ChatServer::OnDisconnected(PeerRef peer) {
    {
        std::lock_guard lock(mutex_);
        // Does nothing if the session has already ended. The late disconnect of a replaced
        // connection therefore cannot report the player as offline.
        EndSession(peer.key(), true);
    }
    SendQueued();
}

void ChatServer::OnMessage(PeerRef peer, std::span<const uint8_t> bytes) {
    // Decoding touches no shared state, so it is done before the lock is taken.
    const auto decoded = Decode<ChatClientMessage>(bytes);
    {
        std::lock_guard lock(mutex_);
        Receive(peer, decoded);
    }
    SendQueued();
}

void ChatServer::Receive(PeerRef peer, const wire::Decoded<ChatClientMessage>& decoded) {
    auto found = sessions_.find(peer.key());
    // Messages may still arrive from a connection whose session was ended here; they are ignored.
    if (found == sessions_.end()) return;
    Session& s = found->second;
    if (!decoded.message) {
        service_.Disconnect(peer, uint8_t(DisconnectReason::BadMessage), "bad message: " + decoded.error);
        // `s` is gone after this call, so return at once.
        return EndSession(peer.key(), true);
    }
    if (!s.authenticated && !std::holds_alternative<Authenticate>(*decoded.message)) {
        service_.Disconnect(peer, uint8_t(DisconnectReason::NotAuthenticated), "authenticate first");
        return EndSession(peer.key(), true);
    }
    std::visit([&](const auto& m) { Handle(s, m); }, *decoded.message);
}

void ChatServer::Handle(Session& s, const Authenticate& m) {
    if (s.authenticated)
        return SendTo(s.peer, OperationFailed{Authenticate::kType, kInvalidRequest, "already authenticated"});
    std::optional<std::string> player = AuthenticatedPlayer(m, options_.tokenKey, options_.appId);
    if (!player) {
        service_.Disconnect(s.peer, uint8_t(DisconnectReason::AuthenticationFailed),
                            "authentication failed: the token is not valid for this player");
        return EndSession(s.peer.key(), true);
    }
    // Reached only with a valid token, so a failed login cannot end the player's existing
    // connection.
    auto previous = sessionByUser_.find(*player);
    if (previous != sessionByUser_.end()) {
        // Copied, because `EndSession` erases the map entry that `previous` points to. `s` stays
        // valid: erasing from an unordered_map affects only references to the erased element.
        uint64_t oldKey = previous->second;
        service_.Disconnect(sessions_.at(oldKey).peer, uint8_t(DisconnectReason::ReplacedByNewConnection),
                            "ended: the same player connected again");
        EndSession(oldKey, false);
    }
    s.authenticated = true;
    service_.MarkAuthenticated(s.peer);
    s.userId = *player;
    sessionByUser_[*player] = s.peer.key();
    presence_->Connected(*player);
    SendTo(s.peer, Authenticated{*player});
}

void ChatServer::Handle(Session& s, const Subscribe& m) {
    s.channels.insert(m.channels.begin(), m.channels.end());
    // Confirms the channels of this request, including ones already subscribed, and not the whole
    // set.
    SendTo(s.peer, Subscribed{m.channels});
}

void ChatServer::Handle(Session& s, const SendPrivateMessage& m) {
    PrivateMessageReceived delivered{s.userId, m.target, m.text};
    auto target = sessionByUser_.find(m.target);
    // There are three cases: a player connected here gets the message directly, one not connected
    // here gets it through the directory, and someone writing to themselves gets only the echo, so
    // it does not arrive twice.
    if (target != sessionByUser_.end() && target->second != s.peer.key())
        SendTo(sessions_.at(target->second).peer, delivered);
    else if (target == sessionByUser_.end())
        presence_->Forward(delivered);
    SendTo(s.peer, delivered); // the echo: senders show their own messages from it
}

void ChatServer::Handle(Session& s, const SetStatus& m) {
    PresenceStatus status{m.status, m.hasMessage, m.message};
    // The directory keeps the status for friends who subscribe later; `Announce` tells those
    // already watching on this node.
    presence_->Set(s.userId, status);
    Announce(s.userId, status);
}

void ChatServer::Announce(const std::string& userId, const PresenceStatus& status) {
    auto watchers = watchers_.find(userId);
    if (watchers == watchers_.end()) return;
    // The list of watchers is copied, since it may change between unlocking and sending. The
    // message is encoded once for all of them.
    queued_.push_back({watchers->second, std::make_shared<const Bytes>(Encode(StatusUpdate{
                                             userId, status.status, status.hasMessage, status.message}))});
}

void ChatServer::Handle(Session& s, const AddFriends& m) {
    for (const std::string& id : m.userIds) {
        // Checked for each id, so those before the limit stay added: with 1023 friends and a limit
        // of 1024, the first of two new ids is accepted and the second refused.
        if (s.friends.size() >= options_.maxFriends) {
            return SendTo(s.peer, OperationFailed{AddFriends::kType, kInvalidRequest,
                                                  "refused: more than " +
                                                      std::to_string(options_.maxFriends) + " friends"});
        }
        // A repeated id must not list the connection twice among the watchers, as removal takes
        // out one entry only.
        if (!s.friends.insert(id).second) continue;
        watchers_[id].push_back(s.peer);
        // The current status of a friend who is online comes at once; later changes follow.
        std::optional<PresenceStatus> status = presence_->Get(id);
        if (status && status->status != 0)
            SendTo(s.peer, StatusUpdate{id, status->status, status->hasMessage, status->message});
    }
}

void ChatServer::Handle(Session& s, const RemoveFriends& m) {
    for (const std::string& id : m.userIds) {
        // An id found in the friend set also has this connection among its watchers, because
        // `AddFriends` enters both. That is why the two lookups below are used without a check.
        if (s.friends.erase(id) == 0) continue;
        auto watchers = watchers_.find(id);
        std::vector<PeerRef>& peers = watchers->second;
        // The last entry takes the removed one's place, so nothing has to be shifted. This also
        // works when the removed entry is itself the last.
        auto self = std::find(peers.begin(), peers.end(), s.peer);
        *self = peers.back();
        peers.pop_back();
        // Players nobody watches any more are dropped, so the map does not keep growing.
        if (peers.empty()) watchers_.erase(watchers);
    }
}

void ChatServer::EndSession(uint64_t key, bool announceOffline) {
    auto found = sessions_.find(key);
    if (found == sessions_.end()) return;
    Session& s = found->second;
    // Passes a copy of the friends, because the handler erases from the session's set while it
    // goes through the list.
    Handle(s, RemoveFriends{{s.friends.begin(), s.friends.end()}});
    auto user = sessionByUser_.find(s.userId);
    // The player's name may already belong to a newer connection, and that entry must stay. A
    // session that never logged in has no entry here.
    if (user != sessionByUser_.end() && user->second == key) {
        sessionByUser_.erase(user);
        // Without a stored status there is nothing to clear, and no offline notice is sent.
        if (announceOffline && presence_->Get(s.userId)) {
            presence_->Clear(s.userId);
            Announce(s.userId, PresenceStatus{});
        }
    }
    // Comes last, since `s` refers to this element and is used up to here.
    sessions_.erase(found);
}

} // namespace dc::server
