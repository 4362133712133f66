/*
 * Serves rooms, lobbies and random matching to connected players, alone or as one node of a Redis
 * cluster. Transport callbacks arrive as messages, are decoded under mutex_ and dispatched to a
 * Handle overload. What needs the shared directory goes through Consult, which reads Redis on the
 * cluster's queue without the lock and finishes under it, while the session's later messages are
 * held. Rooms, members and seats live in memory on the node that owns the room; each change is
 * then published to the directory and announced to the lobbies. Sessions and queued jobs keep
 * plain pointers to a Space, so spaces are not removed.
 */
#include "server/relay/RelayServer.h"

#include "server/common/Authentication.h"
#include "server/common/Log.h"
#include "server/common/Random.h"

#include <algorithm>

namespace dc::server {

using namespace wire;

// Everything that belongs to one application version. Players of different versions do not meet,
// because each lookup starts from the session's own space.
struct RelayServer::Space {
    std::string version;
    // Only the rooms held by this node, by name. Sessions point straight at these objects, so a
    // room may be erased only once its last member has left.
    std::map<std::string, std::unique_ptr<Room>> rooms;
    std::unique_ptr<LobbyDirectory> lobby;
    RedisLobbyDirectory* shared = nullptr; // the lobby, when it is the cluster's
    std::unordered_map<uint64_t, PeerRef> lobbyMembers;
    // Sessions whose first room list is being read from the cluster's directory: the lobby's
    // changes meanwhile go to them after that list, so that none falls between the two.
    std::unordered_map<uint64_t, std::vector<SharedBytes>> lobbyJoiners;
};

namespace {

// Counts key lengths plus string lengths, and a flat 4 for any other value. For example {"m":
// "ClassicTwoPlayer500", "pc": 2000} comes to 1 + 19 + 2 + 4 = 26.
size_t PropertyBytes(const Properties& properties) {
    size_t bytes = 0;
    for (const auto& [key, value] : properties)
        bytes += key.size() + (value.isString() ? value.asString().size() : 4);
    return bytes;
}

// Turns a directory listing into what a lobby may see: only the properties named in lobbyKeys,
// skipping keys that have no value. A room that is not visible is sent as removed, so hiding a
// room takes it off the lists.
RoomListEntry EntryOf(const RoomListing& listing) {
    RoomListEntry entry;
    entry.name = listing.name;
    // The wire field holds one byte; without the limit a count of 256 would show as 0.
    entry.playerCount = static_cast<uint8_t>(std::min(listing.playerCount, 255));
    entry.maxPlayers = static_cast<uint8_t>(listing.maxPlayers);
    entry.isOpen = listing.isOpen;
    entry.removed = !listing.isVisible;
    for (const std::string& key : listing.lobbyKeys) {
        auto found = listing.customProperties.find(key);
        if (found != listing.customProperties.end()) entry.lobbyProperties.insert(*found);
    }
    return entry;
}

} // namespace

RelayServer::RelayServer() = default;

// A closed room has no open seats. With 4 seats and 1 member the result is 3. The signed
// arithmetic and the lower bound keep a room with more members than seats from giving a huge
// number.
int64_t RelayServer::OpenSeats(const Room& room) {
    if (!room.options.isOpen) return 0;
    return std::max<int64_t>(0, int64_t(room.options.maxPlayers) - int64_t(room.members.size()));
}

// Counts the seats still open as if they were taken, so that a node with half-filled rooms is not
// mistaken for an idle one: 2 peers and 1 open seat make 3. Called from the heartbeat and from the
// Redis queue without mutex_, so it must not touch the room maps.
int64_t RelayServer::Load() const {
    return int64_t(service_.connectedPeers()) + openSeats_.load();
}

// Also runs after an explicit Stop; cluster_ is null by then, so the clean-up is not queued a
// second time.
RelayServer::~RelayServer() {
    Stop();
}

// The transport starts first, because the address announced to the cluster needs the port it was
// given. Returns 0 if the transport did not start, and without a Redis URL the server runs alone.
uint16_t RelayServer::Start(const RelayServerOptions& options) {
    options_ = options;
    uint16_t port = service_.Start(options.transport, *this);
    if (port == 0 || options.redisUrl.empty()) return port;
    RelayCluster::Hooks hooks;
    hooks.load = [this] { return Load(); };
    hooks.afterBeat = [this] { SweepAbandonedClaims(); };
    hooks.onDead = [this](const std::string& node) { ForgetDeadNode(node); };
    hooks.onLobbyChange = [this](const std::string& version, const Bytes& roomList) {
        std::lock_guard lock(mutex_);
        if (!stopping_) SendLobbyChange(version, roomList);
    };
    try {
        // Built before the lock is taken, since the hooks lock mutex_ themselves. A heartbeat that
        // comes before cluster_ is set finds it null and does nothing.
        auto cluster = std::make_unique<RelayCluster>(
            RelayClusterOptions{options.redisUrl, options.redisPrefix,
                                options.advertisedHost + ":" + std::to_string(port), options.heartbeat},
            std::move(hooks));
        std::lock_guard lock(mutex_);
        cluster_ = std::move(cluster);
    } catch (const RedisError&) {
        // Clients must not stay connected to a node that failed to join its cluster, so the
        // transport is stopped before the error goes to the caller.
        service_.Stop();
        throw;
    }
    return port;
}

// The order matters: the clean-up is queued while the cluster exists, then the transport stops,
// and the cluster goes last. Once stopping_ is set, answers to lookups under way are dropped.
void RelayServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (cluster_) ForgetRoomsOf(cluster_->node()); // its players go with it
    }
    // Called without the lock, because the transport's callbacks take mutex_ and could otherwise
    // wait for a thread that is waiting for them.
    service_.Stop();
    std::unique_ptr<RelayCluster> cluster;
    {
        std::lock_guard lock(mutex_);
        // Moved out under the lock but destroyed outside it: the queue carries out its remaining
        // jobs on destruction, and those of Consult lock mutex_.
        cluster = std::move(cluster_);
    }
    cluster.reset(); // unregisters the node; its rooms went with their players
}

// Creates the space at the first player of a version. Whether it uses the shared directory or one
// in memory is settled here and stays so for its lifetime; shared is null in the second case,
// which is what the handlers test.
RelayServer::Space& RelayServer::SpaceOf(const std::string& version) {
    auto& space = spaces_[version];
    if (!space) {
        space = std::make_unique<Space>();
        space->version = version;
        if (cluster_) {
            auto shared = cluster_->Directory(version);
            space->shared = shared.get();
            space->lobby = std::move(shared);
        } else {
            space->lobby = std::make_unique<InMemoryLobbyDirectory>();
        }
    }
    return *space;
}

template <class M>
void RelayServer::SendTo(PeerRef peer, const M& message) {
    service_.Send(peer, std::make_shared<const Bytes>(Encode(message)));
}

// The message is encoded once and shared by all receivers. Callers pass 0 as exceptActor to reach
// the whole room, so 0 must never be given out as an actor number.
template <class M>
void RelayServer::SendToRoom(const Room& room, const M& message, int32_t exceptActor) {
    std::vector<PeerRef> receivers;
    receivers.reserve(room.members.size());
    for (const Member& member : room.members)
        if (member.actorNumber != exceptActor) receivers.push_back(member.peer);
    service_.Send(receivers, std::make_shared<const Bytes>(Encode(message)));
}

void RelayServer::Fail(const Session& s, uint8_t operation, int32_t code, std::string message) {
    SendTo(s.peer, OperationFailed{operation, code, std::move(message)});
}

void RelayServer::OnConnected(PeerRef peer) {
    std::lock_guard lock(mutex_);
    sessions_[peer.key()].peer = peer;
}

void RelayServer::OnDisconnected(PeerRef peer) {
    std::lock_guard lock(mutex_);
    EndSession(peer.key());
}

// A session starts unauthenticated and may send nothing but Authenticate until that succeeds; a
// message that does not decode ends it. A message is dispatched at once only when no lookup is
// under way. ResumeHeld empties the held messages under the same lock, so none can be left over at
// that point.
void RelayServer::OnMessage(PeerRef peer, std::span<const uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    auto found = sessions_.find(peer.key());
    // The session may have been ended here while messages of its peer were still on their way;
    // they are dropped.
    if (found == sessions_.end()) return;
    Session& s = found->second;
    auto decoded = Decode<RelayClientMessage>(bytes);
    if (!decoded.message) {
        service_.Disconnect(peer, uint8_t(DisconnectReason::BadMessage), "bad message: " + decoded.error);
        EndSession(peer.key());
        return;
    }
    if (!s.authenticated && !std::holds_alternative<Authenticate>(*decoded.message)) {
        service_.Disconnect(peer, uint8_t(DisconnectReason::NotAuthenticated), "authenticate first");
        EndSession(peer.key());
        return;
    }
    if (!s.waiting) return Dispatch(s, *decoded.message);
    // Limits how much one session can pile up during a slow lookup. The refusal goes out
    // immediately, so it can reach the player before the answers to requests sent earlier.
    if (s.held.size() >= kMaxHeldMessages) {
        uint8_t operation = std::visit([](const auto& m) { return m.kType; }, *decoded.message);
        return Fail(s, operation, kRateLimited,
                    "refused: too many requests while a room lookup is under way");
    }
    s.held.push_back(std::move(*decoded.message));
}

// Runs `lookup` on the cluster's Redis queue, off the event loops and without the lock, then
// `answer` with what it found under the lock, if the session is still there. Until then the
// session's further messages wait, so that they are handled in the order they came.
template <class Found>
void RelayServer::Consult(Session& s, uint8_t operation, std::function<Found()> lookup,
                          std::function<void(Session&, Found&)> answer) {
    // Set under the lock before the job is queued, so the very next message is already held.
    s.waiting = true;
    // The job captures the session's key, not a reference: the session may be gone when the lookup
    // returns.
    cluster_->Run(
        [this, key = s.peer.key(), operation, lookup = std::move(lookup), answer = std::move(answer)] {
            // Found may itself be an optional. An empty outer value means the lookup threw; an
            // empty inner one means it ran and found nothing, which is for answer to deal with.
            std::optional<Found> found;
            std::string error;
            try {
                found = lookup();
            } catch (const RedisError& e) {
                error = e.what();
            }
            std::lock_guard lock(mutex_);
            auto session = sessions_.find(key);
            if (stopping_ || session == sessions_.end()) return;
            Session& s = session->second;
            // Cleared before the answer runs, because an answer may start another lookup, as
            // JoinRandomInCluster does, and that one must leave the flag set.
            s.waiting = false;
            if (found) {
                Dispatch(
                    s, [&] { answer(s, *found); }, operation);
            } else {
                LogEvent("error", "relay_directory_failed", {{"error", error}});
                Fail(s, operation, kInvalidRequest, "refused: the room directory is unavailable");
            }
            ResumeHeld(key);
        });
}

// Handles the held messages in order until none is left or one starts a lookup of its own. With
// JoinRoom and RaiseEvent held, the event stays behind if the join has to ask Redis. The session
// is looked up again each round, so the loop ends if a handler ended it.
void RelayServer::ResumeHeld(uint64_t key) {
    for (auto session = sessions_.find(key); session != sessions_.end(); session = sessions_.find(key)) {
        Session& s = session->second;
        if (s.waiting || s.held.empty()) return;
        // Taken out of the queue first, so the message does not depend on the session while it is
        // being handled.
        RelayClientMessage message = std::move(s.held.front());
        s.held.pop_front();
        Dispatch(s, message);
    }
}

// The operation code is read from the message before it is handled, so that a refusal after a
// Redis error can name the request it belongs to.
void RelayServer::Dispatch(Session& s, const RelayClientMessage& message) {
    uint8_t operation = std::visit([](const auto& m) { return m.kType; }, message);
    Dispatch(
        s, [&] { std::visit([&](const auto& m) { Handle(s, m); }, message); }, operation);
}

// The cluster's directory may fail under a request: the request is refused, the session goes on.
void RelayServer::Dispatch(Session& s, const std::function<void()>& handle, uint8_t operation) {
    try {
        handle();
    } catch (const RedisError& e) {
        LogEvent("error", "relay_directory_failed", {{"error", e.what()}});
        Fail(s, operation, kInvalidRequest, "refused: the room directory is unavailable");
    }
}

// Binds the connection to a player. A bad token or a nickname other than the player id ends the
// connection, while an empty nickname is accepted. One player has one session: an older one is
// ended before the new one is registered.
void RelayServer::Handle(Session& s, const Authenticate& m) {
    if (s.authenticated) return Fail(s, Authenticate::kType, kInvalidRequest, "already authenticated");
    std::optional<std::string> player = AuthenticatedPlayer(m, options_.tokenKey, options_.appId);
    if (!player) {
        service_.Disconnect(s.peer, uint8_t(DisconnectReason::AuthenticationFailed),
                            "authentication failed: the token is not valid for this player");
        return EndSession(s.peer.key());
    }
    const std::string& username = *player;
    if (!m.nickname.empty() && m.nickname != username) {
        service_.Disconnect(s.peer, uint8_t(DisconnectReason::NicknameMismatch),
                            "nickname \"" + m.nickname + "\" is not the authenticated player id \"" +
                                username + "\"");
        return EndSession(s.peer.key());
    }
    auto previous = sessionByUser_.find(username);
    if (previous != sessionByUser_.end()) {
        // Copied because EndSession erases the map entry that previous points to.
        uint64_t oldKey = previous->second;
        service_.Disconnect(sessions_.at(oldKey).peer, uint8_t(DisconnectReason::ReplacedByNewConnection),
                            "ended: the same player connected again");
        // Ending the old session also takes the player out of its room, so the same player does
        // not hold two seats there.
        EndSession(oldKey);
    }
    Space& space = SpaceOf(m.appVersion);
    s.authenticated = true;
    service_.MarkAuthenticated(s.peer);
    s.userId = username;
    s.space = &space;
    sessionByUser_[username] = s.peer.key();
    SendTo(s.peer, Authenticated{username});
}

// Alone, the list is read and sent under one lock, so no change can fall in between. In a cluster
// the read happens later, on the queue.
void RelayServer::Handle(Session& s, const JoinLobby&) {
    if (s.room != nullptr)
        return Fail(s, JoinLobby::kType, kInvalidRequest, "leave the room before joining the lobby");
    if (!s.space->shared) return EnterLobby(s, s.space->lobby->VisibleRooms());
    // Creates an empty buffer before the read is queued. SendLobbyChange fills it while the read
    // runs.
    s.space->lobbyJoiners[s.peer.key()];
    Consult<std::vector<RoomListing>>(
        s, JoinLobby::kType, [space = s.space] { return space->shared->VisibleRooms(); },
        [this](Session& s, std::vector<RoomListing>& rooms) { EnterLobby(s, rooms); });
}

void RelayServer::EnterLobby(Session& s, const std::vector<RoomListing>& rooms) {
    s.inLobby = true;
    s.space->lobbyMembers[s.peer.key()] = s.peer;
    SendTo(s.peer, LobbyJoined{});
    size_t next = 0;
    // Runs at least once, so an empty lobby still gets a list that resets the client's old one.
    // One room more than kMaxRoomListEntries gives two lists, of which only the first has reset
    // set; a reset on the second would wipe the first.
    do {
        RoomList list;
        list.reset = next == 0;
        for (; next < rooms.size() && list.entries.size() < kMaxRoomListEntries; ++next)
            list.entries.push_back(EntryOf(rooms[next]));
        SendTo(s.peer, list);
    } while (next < rooms.size());
    auto changes = s.space->lobbyJoiners.find(s.peer.key());
    if (changes == s.space->lobbyJoiners.end()) return;
    // The session is already a lobby member and the lock is held, so newer changes reach it only
    // after these.
    for (const SharedBytes& change : changes->second)
        service_.Send(s.peer, change);
    s.space->lobbyJoiners.erase(changes);
}

// A sliding window of one minute per player id, so reconnecting does not start it afresh. With a
// limit of 3 and rooms made at 0, 10 and 20 seconds, a try at 50 is refused and one at 61 passes.
// Refused tries are not counted. It sends the refusal itself, so callers just return.
bool RelayServer::CanCreateRoom(const Session& s) {
    auto now = std::chrono::steady_clock::now();
    auto& times = roomCreations_[s.userId];
    while (!times.empty() && now - times.front() > std::chrono::minutes(1))
        times.pop_front();
    if (int(times.size()) >= options_.maxRoomsPerMinute) {
        Fail(s, CreateRoom::kType, kRoomLimit,
             "refused: more than " + std::to_string(options_.maxRoomsPerMinute) +
                 " rooms created in a minute");
        return false;
    }
    times.push_back(now);
    return true;
}

// A room's place in the cluster, found off the event loop: the name is claimed for the node
// that is to hold it.
struct RelayServer::Placement {
    bool taken = false;
    bool placedHere = false; // another node placed it here and counted it there
    std::string name, node;
    uint64_t sequence = 0; // when it is this node's
};

// Runs on the Redis queue without mutex_, so it must leave the space's rooms alone. A name owned
// by another node is taken; one already claimed for this node means the creator was sent here; a
// free name goes where PlaceRoom decides.
RelayServer::Placement RelayServer::Place(Space& space, const CreateRoom& m) {
    Placement p;
    p.name = m.name;
    if (!p.name.empty()) {
        std::optional<std::string> owner = space.shared->Owner(p.name);
        p.taken = owner && *owner != cluster_->node();
        p.placedHere = owner && !p.taken;
        if (p.taken) return p;
    }
    while (p.name.empty())
        if (std::string candidate = RandomHex(8); !space.shared->Owner(candidate)) p.name = candidate;
    // A room already placed here stays here. Asking PlaceRoom again could send its creator on to
    // yet another node.
    p.node = p.placedHere ? cluster_->node() : cluster_->PlaceRoom(Load(), m.options.maxPlayers);
    // Another node may claim the name after the check above, so this result decides. A creator who
    // was sent here claims the name again for the same node, which has to succeed.
    p.taken = !space.shared->Claim(p.name, p.node);
    // Only the node that will hold the room draws the number; for a room placed elsewhere, that
    // node does so when the creator arrives.
    if (!p.taken && p.node == cluster_->node()) p.sequence = space.shared->NextSequence();
    return p;
}

void RelayServer::Handle(Session& s, const CreateRoom& m) {
    if (s.room != nullptr) return Fail(s, CreateRoom::kType, kInvalidRequest, "already in a room");
    // Has to come before the lookup: in the directory, a room that already exists here looks just
    // like a name claimed here for a creator on the way.
    if (!m.name.empty() && s.space->rooms.contains(m.name)) return FailNameTaken(s, m.name);
    if (m.options.customProperties.size() > kMaxProperties ||
        PropertyBytes(m.options.customProperties) > kMaxRoomPropertyBytes)
        return Fail(s, CreateRoom::kType, kInvalidRequest,
                    "a room's properties take at most " + std::to_string(kMaxRoomPropertyBytes) + " bytes");
    if (!s.space->shared) {
        if (!CanCreateRoom(s)) return;
        std::string name = m.name;
        while (name.empty() || s.space->rooms.contains(name))
            name = RandomHex(8);
        return MakeRoom(s, name, nextSequence_++, m.options);
    }
    Consult<Placement>(
        s, CreateRoom::kType, [this, space = s.space, m] { return Place(*space, m); },
        [this, options = m.options](Session& s, Placement& p) {
            if (p.taken) return FailNameTaken(s, p.name);
            // Checked again because the lock was released during the lookup, and another player
            // may have made the room by then.
            const bool madeHere = s.space->rooms.contains(p.name);
            // A creator sent here by another node was counted there, so the limit is not applied
            // twice.
            if (!p.placedHere && !CanCreateRoom(s)) {
                // The claim is given up only when no room stands behind it; withdrawing the name
                // of an existing room would take that room out of the directory.
                if (!madeHere) cluster_->Write(s.space->shared->WithdrawCommands(p.name)); // the claim
                return;
            }
            if (p.node != cluster_->node()) return Redirect(s, CreateRoom::kType, p.name, p.node);
            if (madeHere) return FailNameTaken(s, p.name); // by another player meanwhile
            MakeRoom(s, p.name, p.sequence, options);
        });
}

void RelayServer::FailNameTaken(const Session& s, const std::string& name) {
    Fail(s, CreateRoom::kType, kRoomNameTaken, "a room named \"" + name + "\" already exists");
}

void RelayServer::MakeRoom(Session& s, const std::string& name, uint64_t sequence,
                           const RoomOptions& options) {
    auto room = std::make_unique<Room>();
    room->name = name;
    room->sequence = sequence;
    room->options = options;
    // "No limit" is the most a room's player list can carry.
    if (room->options.maxPlayers == 0) room->options.maxPlayers = uint8_t(kMaxRoomPlayers);
    // Taken before the pointer moves into the map; the object itself does not move.
    Room& created = *room;
    s.space->rooms.emplace(name, std::move(room));
    // Adds the seats of the still empty room, and Enter takes off the creator's. For two seats
    // this adds 2 and then subtracts 1, leaving one open.
    openSeats_ += OpenSeats(created);
    Enter(s, created, true);
}

void RelayServer::Handle(Session& s, const JoinRoom& m) {
    if (s.room != nullptr) return Fail(s, JoinRoom::kType, kInvalidRequest, "already in a room");
    // A room held here is joined without asking Redis. Without a cluster there is nobody else to
    // ask, so an unknown name goes straight to the refusal in JoinHere.
    if (s.space->rooms.contains(m.name) || !s.space->shared) return JoinHere(s, m.name);
    Consult<std::optional<std::string>>(
        s, JoinRoom::kType, [space = s.space, name = m.name] { return space->shared->Owner(name); },
        [this, name = m.name](Session& s, std::optional<std::string>& owner) {
            // If nobody owns the name, or this node does but has no such room, JoinHere reports it
            // as not found; a redirect to itself would lead nowhere.
            if (s.space->rooms.contains(name) || !owner || *owner == cluster_->node())
                return JoinHere(s, name);
            Redirect(s, JoinRoom::kType, name, *owner);
        });
}

// Visibility is deliberately not part of the checks: whoever knows the name may enter a hidden or
// unlisted room, as long as it is open and has a seat.
void RelayServer::JoinHere(Session& s, const std::string& name) {
    auto found = s.space->rooms.find(name);
    if (found == s.space->rooms.end())
        return Fail(s, JoinRoom::kType, kRoomNotFound, "room \"" + name + "\" does not exist");
    Room& room = *found->second;
    if (!room.options.isOpen) return Fail(s, JoinRoom::kType, kRoomClosed, "room \"" + name + "\" is closed");
    if (room.options.maxPlayers != 0 && room.members.size() >= room.options.maxPlayers)
        return Fail(s, JoinRoom::kType, kRoomFull, "room \"" + name + "\" is full");
    Enter(s, room, false);
}

void RelayServer::Handle(Session& s, const JoinRandomRoom& m) {
    if (s.room != nullptr) return Fail(s, JoinRandomRoom::kType, kInvalidRequest, "already in a room");
    if (!s.space->shared) {
        std::optional<std::string> name = s.space->lobby->FindRandom(m.expectedProperties, m.maxPlayers);
        if (!name) return Fail(s, JoinRandomRoom::kType, kNoRandomMatch, "random join failed");
        // Enter does not check for room, so the directory must name only an open one with a seat
        // left. It is updated under the same lock as rooms, so the name exists in the map.
        return Enter(s, *s.space->rooms.at(*name), false);
    }
    JoinRandomInCluster(s, m, kRandomJoinReads);
}

// The directory may name a room of this node that filled or closed since it was read: players
// asking at once are given the same oldest room, and only the first fits. The next read comes
// after that player's listing was written, so it finds the next room.
void RelayServer::JoinRandomInCluster(Session& s, const JoinRandomRoom& m, int reads) {
    Consult<std::optional<RoomListing>>(
        s, JoinRandomRoom::kType,
        [space = s.space, m] { return space->shared->FindRandomListing(m.expectedProperties, m.maxPlayers); },
        [this, m, reads](Session& s, std::optional<RoomListing>& listing) {
            if (!listing) return Fail(s, JoinRandomRoom::kType, kNoRandomMatch, "random join failed");
            // The redirect names JoinRoom instead of the random join, so that the client asks the
            // other node for exactly this room.
            if (listing->node != cluster_->node())
                return Redirect(s, JoinRoom::kType, listing->name, listing->node);
            auto found = s.space->rooms.find(listing->name);
            if (found != s.space->rooms.end() && found->second->options.isOpen &&
                found->second->members.size() < found->second->options.maxPlayers)
                return Enter(s, *found->second, false);
            // Each retry uses up one read. With 2 left, a full room leads to one more lookup; with
            // 1 left, the player is told that no match was found.
            if (reads > 1) return JoinRandomInCluster(s, m, reads - 1);
            Fail(s, JoinRandomRoom::kType, kNoRandomMatch, "random join failed");
        });
}

void RelayServer::Handle(Session& s, const LeaveRoom&) {
    if (s.room == nullptr) return Fail(s, LeaveRoom::kType, kInvalidRequest, "not in a room");
    Leave(s, true);
}

// Works on a copy and replaces the room's properties only after both limits are met, so a refused
// request changes nothing. A None value deletes its key: {a: 1, b: 2} with {a: None, c: 3} becomes
// {b: 2, c: 3}.
void RelayServer::Handle(Session& s, const SetRoomProperties& m) {
    if (s.room == nullptr) return Fail(s, SetRoomProperties::kType, kInvalidRequest, "not in a room");
    Properties merged = s.room->options.customProperties;
    for (const auto& [key, value] : m.properties) {
        if (value.isNone())
            merged.erase(key);
        else
            merged[key] = value;
    }
    if (merged.size() > kMaxProperties)
        return Fail(s, SetRoomProperties::kType, kInvalidRequest,
                    "a room holds at most " + std::to_string(kMaxProperties) + " properties");
    if (PropertyBytes(merged) > kMaxRoomPropertyBytes)
        return Fail(s, SetRoomProperties::kType, kInvalidRequest,
                    "a room's properties take at most " + std::to_string(kMaxRoomPropertyBytes) + " bytes");
    s.room->options.customProperties = std::move(merged);
    // Sends the request's changes, not the merged result, so the None values tell clients which
    // keys to delete. The sender gets them too.
    SendToRoom(*s.room, RoomPropertiesChanged{m.properties}, 0);
    PublishRoom(*s.space, *s.room);
}

void RelayServer::Handle(Session& s, const SetRoomFlags& m) {
    if (s.room == nullptr) return Fail(s, SetRoomFlags::kType, kInvalidRequest, "not in a room");
    const int64_t seatsBefore = OpenSeats(*s.room);
    s.room->options.isOpen = m.isOpen;
    s.room->options.isVisible = m.isVisible;
    // Opening or closing changes the seats all at once: closing a room of 4 with 1 member takes 3
    // off the node's load.
    openSeats_ += OpenSeats(*s.room) - seatsBefore;
    SendToRoom(*s.room, RoomFlagsChanged{m.isOpen, m.isVisible}, 0);
    PublishRoom(*s.space, *s.room);
}

// Relays the event to the other members and keeps nothing, so a player who enters later does not
// receive it. The sender gets no copy.
void RelayServer::Handle(Session& s, const RaiseEvent& m) {
    if (m.code > kMaxUserEventCode)
        return Fail(s, RaiseEvent::kType, kEventCodeOutOfRange,
                    "event code " + std::to_string(m.code) + " is outside the user range 0-199");
    if (s.room == nullptr) return Fail(s, RaiseEvent::kType, kInvalidRequest, "not in a room");
    SendToRoom(*s.room, EventReceived{m.code, s.actorNumber, m.content}, s.actorNumber);
}

// A sliding window of one second, kept per session. Unlike CanCreateRoom it sends nothing; the
// caller refuses the request.
bool RelayServer::CanLookUpRoom(Session& s) {
    const auto now = std::chrono::steady_clock::now();
    while (!s.lookups.empty() && now - s.lookups.front() >= std::chrono::seconds(1))
        s.lookups.pop_front();
    if (int(s.lookups.size()) >= options_.maxRoomLookupsPerSecond) return false;
    s.lookups.push_back(now);
    return true;
}

// Answers from memory for a room held here, and asks the directory for others. A hidden room gets
// the same answer as one that does not exist, while an unlisted but visible one is found.
void RelayServer::Handle(Session& s, const FindRoom& m) {
    if (!CanLookUpRoom(s))
        return Fail(s, FindRoom::kType, kRateLimited,
                    "refused: more than " + std::to_string(options_.maxRoomLookupsPerSecond) +
                        " room lookups per second");
    RoomFound answer;
    answer.name = m.name;
    auto found = s.space->rooms.find(m.name);
    if (found == s.space->rooms.end() && s.space->shared)
        return Consult<std::optional<RoomListing>>(
            s, FindRoom::kType, [space = s.space, name = m.name] { return space->shared->Find(name); },
            [this, answer](Session& s, std::optional<RoomListing>& listing) mutable {
                if (listing && listing->isVisible) {
                    answer.found = true;
                    answer.lobbyProperties = EntryOf(*listing).lobbyProperties;
                }
                SendTo(s.peer, answer);
            });
    if (found != s.space->rooms.end() && found->second->options.isVisible) {
        const RoomOptions& options = found->second->options;
        answer.found = true;
        // Applies the same selection as EntryOf, so the answer is the same whether the room is
        // here or on another node.
        for (const std::string& key : options.lobbyProperties)
            if (auto value = options.customProperties.find(key); value != options.customProperties.end())
                answer.lobbyProperties.insert(*value);
    }
    SendTo(s.peer, answer);
}

// Puts the session into the room without checking anything: callers make sure that it is in no
// room and that a seat is free. It also leaves the lobby, so its changes stop.
void RelayServer::Enter(Session& s, Room& room, bool created) {
    if (s.inLobby) {
        s.inLobby = false;
        s.space->lobbyMembers.erase(s.peer.key());
    }
    s.room = &room;
    // Numbers only go up within a room, so a number is not reused after its player has left.
    s.actorNumber = room.nextActorNumber++;
    const int64_t seatsBefore = OpenSeats(room);
    room.members.push_back({s.actorNumber, s.peer, s.userId});
    openSeats_ += OpenSeats(room) - seatsBefore;

    JoinedRoom joined;
    joined.created = created;
    joined.name = room.name;
    joined.options = room.options;
    joined.localActorNumber = s.actorNumber;
    // New members are added at the end, so the front is the one who has been there longest, and
    // that one is the master.
    joined.masterActorNumber = room.members.front().actorNumber;
    for (const Member& member : room.members)
        joined.players.push_back({member.actorNumber, member.nickname});
    SendTo(s.peer, joined);
    SendToRoom(room, PlayerEntered{{s.actorNumber, s.userId}}, s.actorNumber);
    PublishRoom(*s.space, room);
}

// Needs a session that is in a room. The last player to leave destroys the room; otherwise the
// others are told, and the next longest-standing member becomes master if the master left.
// EndSession passes false, as its peer is going away.
void RelayServer::Leave(Session& s, bool notifyLeaver) {
    Room& room = *s.room;
    Space& space = *s.space;
    bool wasMaster = room.members.front().actorNumber == s.actorNumber;
    const int64_t seatsBefore = OpenSeats(room);
    std::erase_if(room.members, [&](const Member& m) { return m.actorNumber == s.actorNumber; });
    // An emptied room is about to vanish, so it counts as 0 and not as all its seats. With two
    // seats and one member, the total changes by 0 - 1 = -1.
    openSeats_ += (room.members.empty() ? 0 : OpenSeats(room)) - seatsBefore;
    int32_t actor = s.actorNumber;
    s.room = nullptr;
    s.actorNumber = 0;
    if (notifyLeaver) SendTo(s.peer, LeftRoom{});
    if (room.members.empty()) {
        // The name and the flag are copied because erasing the room destroys both, and the
        // withdrawal still needs them.
        std::string name = room.name;
        const bool listed = room.options.isListed;
        space.rooms.erase(name); // destroys room
        WithdrawRoom(space, name, listed);
        return;
    }
    SendToRoom(room, PlayerLeft{actor}, 0);
    if (wasMaster) SendToRoom(room, MasterClientSwitched{room.members.front().actorNumber}, 0);
    PublishRoom(space, room);
}

// Undoes all that refers to the session before erasing it; a second call for the same key does
// nothing. References to the session are invalid afterwards, so callers return right away or go on
// with another one.
void RelayServer::EndSession(uint64_t key) {
    auto found = sessions_.find(key);
    if (found == sessions_.end()) return;
    Session& s = found->second;
    if (s.room != nullptr) Leave(s, false);
    if (s.inLobby) s.space->lobbyMembers.erase(key);
    if (s.space) s.space->lobbyJoiners.erase(key);
    auto user = sessionByUser_.find(s.userId);
    // The entry goes only if it still names this connection; otherwise the player's other session
    // would lose its registration.
    if (user != sessionByUser_.end() && user->second == key) sessionByUser_.erase(user);
    sessions_.erase(found);
}

// Has to follow each change to a room's members, flags or properties. In a cluster the write joins
// the same queue as the lookups, so a lookup queued later by this node sees it.
void RelayServer::PublishRoom(Space& space, const Room& room) {
    RoomListing listing;
    listing.name = room.name;
    listing.sequence = room.sequence;
    listing.playerCount = int(room.members.size());
    listing.maxPlayers = room.options.maxPlayers;
    listing.isOpen = room.options.isOpen;
    listing.isVisible = room.options.isVisible;
    listing.isListed = room.options.isListed;
    listing.customProperties = room.options.customProperties;
    listing.lobbyKeys = room.options.lobbyProperties;
    if (space.shared) {
        listing.node = cluster_->node();
        cluster_->Write(space.shared->PublishCommands(listing));
    } else {
        space.lobby->Publish(listing);
    }
    if (listing.isListed) BroadcastLobbyChange(space, EntryOf(listing));
}

// The lobby members of every node hear of a change: through Redis in a cluster.
void RelayServer::BroadcastLobbyChange(Space& space, const RoomListEntry& entry) {
    Bytes roomList = Encode(RoomList{false, {entry}});
    // In a cluster this node hears its own announcement like the others and delivers it then, so
    // sending it here as well would give its lobby the change twice.
    if (cluster_)
        cluster_->AnnounceLobbyChange(space.version, roomList);
    else
        SendLobbyChange(space.version, roomList);
}

// The caller holds mutex_. Sessions still waiting for their first list get the change into their
// buffer, and the members get it directly.
void RelayServer::SendLobbyChange(const std::string& version, const Bytes& roomList) {
    auto space = spaces_.find(version);
    if (space == spaces_.end() ||
        (space->second->lobbyMembers.empty() && space->second->lobbyJoiners.empty()))
        return;
    auto bytes = std::make_shared<const Bytes>(roomList);
    for (auto& [key, changes] : space->second->lobbyJoiners)
        changes.push_back(bytes);
    for (const auto& [key, peer] : space->second->lobbyMembers)
        service_.Send(peer, bytes);
}

// The room is already destroyed when this runs, which is why its name and listed flag are passed
// in. The name is freed for unlisted rooms too, but no lobby is told of those.
void RelayServer::WithdrawRoom(Space& space, const std::string& name, bool listed) {
    RoomListEntry gone;
    gone.name = name;
    gone.removed = true;
    if (space.shared)
        cluster_->Write(space.shared->WithdrawCommands(name));
    else
        space.lobby->Withdraw(name);
    if (listed) BroadcastLobbyChange(space, gone);
}

// Only tells the client where to go; the session here lasts until the client disconnects. A node
// that is no longer live has no address, and the request then fails as if the room did not exist.
void RelayServer::Redirect(Session& s, uint8_t operation, const std::string& name, const std::string& node) {
    std::optional<std::pair<std::string, uint16_t>> address = cluster_->AddressOf(node);
    if (!address)
        return Fail(s, operation, kRoomNotFound, "room \"" + name + "\" is on a node that has gone");
    SendTo(s.peer, wire::Redirect{operation, name, address->first, address->second});
}

// A room placed here whose creator never came leaves its name claimed; after ten heartbeats
// without the room (a creator on a slow link may take a few to arrive) the claim is let go.
// On the heartbeat's thread: the names are read without the lock, so the loops go on meanwhile.
void RelayServer::SweepAbandonedClaims() {
    constexpr int kBeatsToArrive = 10;
    std::vector<std::pair<Space*, std::vector<std::string>>> claimed;
    std::string self;
    {
        std::lock_guard lock(mutex_);
        if (!cluster_ || stopping_) return;
        self = cluster_->node();
        // The space pointers stay valid after the lock is released, since spaces are not removed.
        for (auto& [version, space] : spaces_)
            claimed.push_back({space.get(), {}});
    }
    try {
        for (auto& [space, names] : claimed)
            names = space->shared->NamesOf(self);
    } catch (const RedisError& e) {
        LogEvent("error", "relay_directory_failed", {{"error", e.what()}});
        return;
    }
    std::lock_guard lock(mutex_);
    // The server may have begun to stop while the names were being read, so this is checked again.
    if (!cluster_ || stopping_) return;
    std::map<std::string, int> suspects;
    for (auto& [space, names] : claimed)
        for (const std::string& name : names) {
            if (space->rooms.contains(name)) continue;
            // The version is part of the key, so the same room name in two versions is counted
            // separately.
            std::string key = space->version + '\n' + name;
            // The first beat without the room gives 1, and the tenth reaches the limit and frees
            // the name.
            int beats = abandonedSuspects_[key] + 1;
            if (beats >= kBeatsToArrive)
                cluster_->Write(space->shared->WithdrawCommands(name));
            else
                suspects[key] = beats;
        }
    // Replaces the old counts entirely: a name whose room has appeared, or whose claim is gone,
    // drops out, so only beats in a row add up.
    abandonedSuspects_ = std::move(suspects);
}

// The lobbies of every node forget the rooms of a node that died with them.
void RelayServer::ForgetDeadNode(const std::string& node) {
    std::lock_guard lock(mutex_);
    if (cluster_ && !stopping_) ForgetRoomsOf(node);
}

// On the cluster's Redis queue; it needs nothing of this relay but the cluster, so that it is
// also carried out while this relay stops.
void RelayServer::ForgetRoomsOf(const std::string& node) {
    // Captures the cluster and not this. The pointer holds because the queue belongs to the
    // cluster and finishes its jobs before the cluster is gone.
    cluster_->Run([cluster = cluster_.get(), node] {
        try {
            // The versions come from Redis rather than from spaces_, since the dead node may have
            // served versions that no player here has used.
            for (const std::string& version : cluster->Versions()) {
                for (const RoomListing& room : cluster->Directory(version)->ForgetNode(node)) {
                    if (!room.isListed) continue; // a private room's name is no one's business
                    RoomListEntry gone;
                    gone.name = room.name;
                    gone.removed = true;
                    cluster->AnnounceLobbyChange(version, Encode(RoomList{false, {gone}}));
                }
            }
        } catch (const RedisError& e) {
            LogEvent("error", "relay_directory_failed", {{"node", node}, {"error", e.what()}});
        }
    });
}

} // namespace dc::server
