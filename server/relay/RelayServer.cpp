#include "server/relay/RelayServer.h"

#include "server/common/Authentication.h"
#include "server/common/Log.h"

#include <algorithm>

namespace dc::server {

using namespace wire;

struct RelayServer::Space {
    std::string version;
    std::map<std::string, std::unique_ptr<Room>> rooms;
    std::unique_ptr<LobbyDirectory> lobby;
    RedisLobbyDirectory* shared = nullptr; // the lobby, when it is the cluster's
    std::unordered_map<uint64_t, PeerRef> lobbyMembers;
};

namespace {

size_t PropertyBytes(const Properties& properties) {
    size_t bytes = 0;
    for (const auto& [key, value] : properties)
        bytes += key.size() + (value.isString() ? value.asString().size() : 4);
    return bytes;
}

RoomListEntry EntryOf(const RoomListing& listing) {
    RoomListEntry entry;
    entry.name = listing.name;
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

int64_t RelayServer::OpenSeats(const Room& room) {
    if (!room.options.isOpen) return 0;
    return std::max<int64_t>(0, int64_t(room.options.maxPlayers) - int64_t(room.members.size()));
}

int64_t RelayServer::Load() const {
    return int64_t(service_.connectedPeers()) + openSeats_.load();
}

RelayServer::~RelayServer() {
    Stop();
}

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
        auto cluster = std::make_unique<RelayCluster>(
            RelayClusterOptions{options.redisUrl, options.redisPrefix,
                                options.advertisedHost + ":" + std::to_string(port), options.heartbeat},
            std::move(hooks));
        std::lock_guard lock(mutex_);
        cluster_ = std::move(cluster);
    } catch (const RedisError&) {
        service_.Stop();
        throw;
    }
    return port;
}

void RelayServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (cluster_) ForgetRoomsOf(cluster_->node()); // its players go with it
    }
    service_.Stop();
    std::unique_ptr<RelayCluster> cluster;
    {
        std::lock_guard lock(mutex_);
        cluster = std::move(cluster_);
    }
    cluster.reset(); // unregisters the node; its rooms went with their players
}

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

void RelayServer::OnMessage(PeerRef peer, std::span<const uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    auto found = sessions_.find(peer.key());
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
    Dispatch(s, *decoded.message);
}

// The cluster's directory may fail under a request: the request is refused, the session goes on.
void RelayServer::Dispatch(Session& s, const RelayClientMessage& message) {
    try {
        std::visit([&](const auto& m) { Handle(s, m); }, message);
    } catch (const RedisError& e) {
        LogEvent("error", "relay_directory_failed", {{"error", e.what()}});
        uint8_t operation = std::visit([](const auto& m) { return m.kType; }, message);
        Fail(s, operation, kInvalidRequest, "refused: the room directory is unavailable");
    }
}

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
        uint64_t oldKey = previous->second;
        service_.Disconnect(sessions_.at(oldKey).peer, uint8_t(DisconnectReason::ReplacedByNewConnection),
                            "ended: the same player connected again");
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

void RelayServer::Handle(Session& s, const JoinLobby&) {
    if (s.room != nullptr)
        return Fail(s, JoinLobby::kType, kInvalidRequest, "leave the room before joining the lobby");
    s.inLobby = true;
    s.space->lobbyMembers[s.peer.key()] = s.peer;
    SendTo(s.peer, LobbyJoined{});
    std::vector<RoomListing> rooms = s.space->lobby->VisibleRooms();
    size_t next = 0;
    do {
        RoomList list;
        list.reset = next == 0;
        for (; next < rooms.size() && list.entries.size() < kMaxRoomListEntries; ++next)
            list.entries.push_back(EntryOf(rooms[next]));
        SendTo(s.peer, list);
    } while (next < rooms.size());
}

bool RelayServer::CanCreateRoom(const std::string& userId) {
    auto now = std::chrono::steady_clock::now();
    auto& times = roomCreations_[userId];
    while (!times.empty() && now - times.front() > std::chrono::minutes(1))
        times.pop_front();
    if (int(times.size()) >= options_.maxRoomsPerMinute) return false;
    times.push_back(now);
    return true;
}

void RelayServer::Handle(Session& s, const CreateRoom& m) {
    if (s.room != nullptr) return Fail(s, CreateRoom::kType, kInvalidRequest, "already in a room");
    if (!m.name.empty() && NameTaken(*s.space, m.name))
        return Fail(s, CreateRoom::kType, kRoomNameTaken, "a room named \"" + m.name + "\" already exists");
    if (m.options.customProperties.size() > kMaxProperties ||
        PropertyBytes(m.options.customProperties) > kMaxRoomPropertyBytes)
        return Fail(s, CreateRoom::kType, kInvalidRequest,
                    "a room's properties take at most " + std::to_string(kMaxRoomPropertyBytes) + " bytes");
    // A room another node placed here was counted there.
    const bool placedHere =
        s.space->shared && !m.name.empty() && s.space->shared->Owner(m.name) == cluster_->node();
    if (!placedHere && !CanCreateRoom(s.userId))
        return Fail(s, CreateRoom::kType, kRoomLimit,
                    "refused: more than " + std::to_string(options_.maxRoomsPerMinute) +
                        " rooms created in a minute");
    std::string name = m.name;
    while (name.empty() || NameTaken(*s.space, name)) {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random_()));
        name = text;
    }
    if (s.space->shared) {
        std::string node = placedHere ? cluster_->node() : cluster_->PlaceRoom(Load(), m.options.maxPlayers);
        if (!s.space->shared->Claim(name, node))
            return Fail(s, CreateRoom::kType, kRoomNameTaken, "a room named \"" + name + "\" already exists");
        if (node != cluster_->node()) return Redirect(s, CreateRoom::kType, name, node);
    }
    auto room = std::make_unique<Room>();
    room->name = name;
    room->sequence = s.space->shared ? s.space->shared->NextSequence() : nextSequence_++;
    room->options = m.options;
    // "No limit" is the most a room's player list can carry.
    if (room->options.maxPlayers == 0) room->options.maxPlayers = uint8_t(kMaxRoomPlayers);
    Room& created = *room;
    s.space->rooms.emplace(name, std::move(room));
    openSeats_ += OpenSeats(created);
    Enter(s, created, true);
}

void RelayServer::Handle(Session& s, const JoinRoom& m) {
    if (s.room != nullptr) return Fail(s, JoinRoom::kType, kInvalidRequest, "already in a room");
    auto found = s.space->rooms.find(m.name);
    if (found == s.space->rooms.end() && RedirectToOwner(s, JoinRoom::kType, m.name)) return;
    if (found == s.space->rooms.end())
        return Fail(s, JoinRoom::kType, kRoomNotFound, "room \"" + m.name + "\" does not exist");
    Room& room = *found->second;
    if (!room.options.isOpen)
        return Fail(s, JoinRoom::kType, kRoomClosed, "room \"" + m.name + "\" is closed");
    if (room.options.maxPlayers != 0 && room.members.size() >= room.options.maxPlayers)
        return Fail(s, JoinRoom::kType, kRoomFull, "room \"" + m.name + "\" is full");
    Enter(s, room, false);
}

void RelayServer::Handle(Session& s, const JoinRandomRoom& m) {
    if (s.room != nullptr) return Fail(s, JoinRandomRoom::kType, kInvalidRequest, "already in a room");
    std::optional<std::string> name = s.space->lobby->FindRandom(m.expectedProperties, m.maxPlayers);
    if (!name) return Fail(s, JoinRandomRoom::kType, kNoRandomMatch, "random join failed");
    auto found = s.space->rooms.find(*name);
    if (found != s.space->rooms.end()) return Enter(s, *found->second, false);
    if (!RedirectToOwner(s, JoinRoom::kType, *name))
        Fail(s, JoinRandomRoom::kType, kNoRandomMatch, "random join failed");
}

void RelayServer::Handle(Session& s, const LeaveRoom&) {
    if (s.room == nullptr) return Fail(s, LeaveRoom::kType, kInvalidRequest, "not in a room");
    Leave(s, true);
}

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
    SendToRoom(*s.room, RoomPropertiesChanged{m.properties}, 0);
    PublishRoom(*s.space, *s.room);
}

void RelayServer::Handle(Session& s, const SetRoomFlags& m) {
    if (s.room == nullptr) return Fail(s, SetRoomFlags::kType, kInvalidRequest, "not in a room");
    const int64_t seatsBefore = OpenSeats(*s.room);
    s.room->options.isOpen = m.isOpen;
    s.room->options.isVisible = m.isVisible;
    openSeats_ += OpenSeats(*s.room) - seatsBefore;
    SendToRoom(*s.room, RoomFlagsChanged{m.isOpen, m.isVisible}, 0);
    PublishRoom(*s.space, *s.room);
}

void RelayServer::Handle(Session& s, const RaiseEvent& m) {
    if (m.code > kMaxUserEventCode)
        return Fail(s, RaiseEvent::kType, kEventCodeOutOfRange,
                    "event code " + std::to_string(m.code) + " is outside the user range 0-199");
    if (s.room == nullptr) return Fail(s, RaiseEvent::kType, kInvalidRequest, "not in a room");
    SendToRoom(*s.room, EventReceived{m.code, s.actorNumber, m.content}, s.actorNumber);
}

bool RelayServer::CanLookUpRoom(Session& s) {
    const auto now = std::chrono::steady_clock::now();
    while (!s.lookups.empty() && now - s.lookups.front() >= std::chrono::seconds(1))
        s.lookups.pop_front();
    if (int(s.lookups.size()) >= options_.maxRoomLookupsPerSecond) return false;
    s.lookups.push_back(now);
    return true;
}

void RelayServer::Handle(Session& s, const FindRoom& m) {
    if (!CanLookUpRoom(s))
        return Fail(s, FindRoom::kType, kRateLimited,
                    "refused: more than " + std::to_string(options_.maxRoomLookupsPerSecond) +
                        " room lookups per second");
    RoomFound answer;
    answer.name = m.name;
    auto found = s.space->rooms.find(m.name);
    if (found != s.space->rooms.end() && found->second->options.isVisible) {
        const RoomOptions& options = found->second->options;
        answer.found = true;
        for (const std::string& key : options.lobbyProperties)
            if (auto value = options.customProperties.find(key); value != options.customProperties.end())
                answer.lobbyProperties.insert(*value);
    } else if (found == s.space->rooms.end() && s.space->shared) {
        std::optional<RoomListing> listing = s.space->shared->Find(m.name);
        if (listing && listing->isVisible) {
            answer.found = true;
            answer.lobbyProperties = EntryOf(*listing).lobbyProperties;
        }
    }
    SendTo(s.peer, answer);
}

void RelayServer::Enter(Session& s, Room& room, bool created) {
    if (s.inLobby) {
        s.inLobby = false;
        s.space->lobbyMembers.erase(s.peer.key());
    }
    s.room = &room;
    s.actorNumber = room.nextActorNumber++;
    const int64_t seatsBefore = OpenSeats(room);
    room.members.push_back({s.actorNumber, s.peer, s.userId});
    openSeats_ += OpenSeats(room) - seatsBefore;

    JoinedRoom joined;
    joined.created = created;
    joined.name = room.name;
    joined.options = room.options;
    joined.localActorNumber = s.actorNumber;
    joined.masterActorNumber = room.members.front().actorNumber;
    for (const Member& member : room.members)
        joined.players.push_back({member.actorNumber, member.nickname});
    SendTo(s.peer, joined);
    SendToRoom(room, PlayerEntered{{s.actorNumber, s.userId}}, s.actorNumber);
    PublishRoom(*s.space, room);
}

void RelayServer::Leave(Session& s, bool notifyLeaver) {
    Room& room = *s.room;
    Space& space = *s.space;
    bool wasMaster = room.members.front().actorNumber == s.actorNumber;
    const int64_t seatsBefore = OpenSeats(room);
    std::erase_if(room.members, [&](const Member& m) { return m.actorNumber == s.actorNumber; });
    openSeats_ += (room.members.empty() ? 0 : OpenSeats(room)) - seatsBefore;
    int32_t actor = s.actorNumber;
    s.room = nullptr;
    s.actorNumber = 0;
    if (notifyLeaver) SendTo(s.peer, LeftRoom{});
    if (room.members.empty()) {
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

void RelayServer::EndSession(uint64_t key) {
    auto found = sessions_.find(key);
    if (found == sessions_.end()) return;
    Session& s = found->second;
    if (s.room != nullptr) Leave(s, false);
    if (s.inLobby) s.space->lobbyMembers.erase(key);
    auto user = sessionByUser_.find(s.userId);
    if (user != sessionByUser_.end() && user->second == key) sessionByUser_.erase(user);
    sessions_.erase(found);
}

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
    if (cluster_) listing.node = cluster_->node();
    try {
        space.lobby->Publish(listing);
        if (listing.isListed) BroadcastLobbyChange(space, EntryOf(listing));
    } catch (const RedisError& e) {
        LogEvent("error", "relay_directory_failed", {{"room", room.name}, {"error", e.what()}});
    }
}

// The lobby members of every node hear of a change: through Redis in a cluster.
void RelayServer::BroadcastLobbyChange(Space& space, const RoomListEntry& entry) {
    Bytes roomList = Encode(RoomList{false, {entry}});
    if (cluster_)
        cluster_->AnnounceLobbyChange(space.version, roomList);
    else
        SendLobbyChange(space.version, roomList);
}

void RelayServer::SendLobbyChange(const std::string& version, const Bytes& roomList) {
    auto space = spaces_.find(version);
    if (space == spaces_.end() || space->second->lobbyMembers.empty()) return;
    auto bytes = std::make_shared<const Bytes>(roomList);
    for (const auto& [key, peer] : space->second->lobbyMembers)
        service_.Send(peer, bytes);
}

void RelayServer::WithdrawRoom(Space& space, const std::string& name, bool listed) {
    RoomListEntry gone;
    gone.name = name;
    gone.removed = true;
    try {
        space.lobby->Withdraw(name);
        if (listed) BroadcastLobbyChange(space, gone);
    } catch (const RedisError& e) {
        LogEvent("error", "relay_directory_failed", {{"room", name}, {"error", e.what()}});
    }
}

bool RelayServer::NameTaken(Space& space, const std::string& name) {
    if (space.rooms.contains(name)) return true;
    if (!space.shared) return false;
    std::optional<std::string> owner = space.shared->Owner(name);
    return owner && *owner != cluster_->node();
}

bool RelayServer::RedirectToOwner(Session& s, uint8_t operation, const std::string& name) {
    if (!s.space->shared) return false;
    std::optional<std::string> owner = s.space->shared->Owner(name);
    if (!owner || *owner == cluster_->node()) return false;
    Redirect(s, operation, name, *owner);
    return true;
}

void RelayServer::Redirect(Session& s, uint8_t operation, const std::string& name, const std::string& node) {
    std::optional<std::pair<std::string, uint16_t>> address = cluster_->AddressOf(node);
    if (!address)
        return Fail(s, operation, kRoomNotFound, "room \"" + name + "\" is on a node that has gone");
    SendTo(s.peer, wire::Redirect{operation, name, address->first, address->second});
}

// A room placed here whose creator never came leaves its name claimed; after ten heartbeats
// without the room (a creator on a slow link may take a few to arrive) the claim is let go.
void RelayServer::SweepAbandonedClaims() {
    constexpr int kBeatsToArrive = 10;
    std::lock_guard lock(mutex_);
    if (!cluster_ || stopping_) return;
    std::map<std::string, int> suspects;
    try {
        for (auto& [version, space] : spaces_)
            for (const std::string& name : space->shared->NamesOf(cluster_->node())) {
                if (space->rooms.contains(name)) continue;
                std::string key = version + '\n' + name;
                int beats = abandonedSuspects_[key] + 1;
                if (beats >= kBeatsToArrive)
                    space->shared->Withdraw(name);
                else
                    suspects[key] = beats;
            }
    } catch (const RedisError& e) {
        LogEvent("error", "relay_directory_failed", {{"error", e.what()}});
    }
    abandonedSuspects_ = std::move(suspects);
}

// The lobbies of every node forget the rooms of a node that died with them.
void RelayServer::ForgetDeadNode(const std::string& node) {
    std::lock_guard lock(mutex_);
    if (cluster_ && !stopping_) ForgetRoomsOf(node);
}

void RelayServer::ForgetRoomsOf(const std::string& node) {
    try {
        for (const std::string& version : cluster_->Versions()) {
            Space& space = SpaceOf(version);
            for (const RoomListing& room : space.shared->ForgetNode(node)) {
                if (!room.isListed) continue; // a private room's name is no one's business
                RoomListEntry gone;
                gone.name = room.name;
                gone.removed = true;
                BroadcastLobbyChange(space, gone);
            }
        }
    } catch (const RedisError& e) {
        LogEvent("error", "relay_directory_failed", {{"node", node}, {"error", e.what()}});
    }
}

} // namespace dc::server
