/*
 * Runs a relay session as a state machine. A request is checked against state_, encoded and handed
 * to the connection; its answer comes back later through Service, which decodes it and passes it
 * to the Handle overload for its type. Handlers that change state_, the room copy or the lobby
 * list do so before they notify the callback targets, so a callback that queries the client sees
 * the new situation. A create or join can be redirected to another node, and then the client
 * reconnects, authenticates again and repeats the request there while state_ stays Joining.
 */
#include "platform/relay/RelayClient.h"

#include <algorithm>
#include <utility>

namespace dc {

using namespace wire;

const RelayPlayer* RelayRoom::GetPlayer(int actorNumber) const {
    for (const RelayPlayer& player : players)
        if (player.actorNumber == actorNumber) return &player;
    return nullptr;
}

namespace {

RelayRoomInfo InfoOf(const RoomListEntry& entry) {
    return {entry.name,   entry.playerCount, entry.maxPlayers,
            entry.isOpen, entry.removed,     entry.lobbyProperties};
}

} // namespace

template <class F>
void RelayClient::Notify(F&& call) {
    // Wrapping the callable gives it the one argument type that targets_ is declared with; the
    // listener stored for each target then applies it to that target.
    targets_.Invoke(std::function<void(RelayCallbacks&)>(std::forward<F>(call)));
}

template <class M>
bool RelayClient::SendMessage(const M& message) {
    Bytes bytes = Encode(message);
    // An empty encoding stands for a message with a field over its limit. The targets are told
    // before this returns false, and callers change their state only after a true result, so a
    // refused request leaves the client where it was.
    if (bytes.empty()) {
        Notify([](RelayCallbacks& t) {
            t.OnOperationRefused(RelayErrorCode::PayloadTooLarge, "a field of the request exceeds its limit");
        });
        return false;
    }
    return connection_.Send(bytes);
}

bool RelayClient::ConnectUsingSettings(const RelaySettings& settings, const std::string& gameVersion) {
    if (state_ != RelayClientState::Disconnected) return false;
    settings_ = settings;
    gameVersion_ = gameVersion;
    // Leftovers of the previous session are cleared first: a stale serverEnded_ would make a later
    // timeout look like a disconnect by the server.
    disconnectMessage_.clear();
    serverEnded_ = false;
    // If this fails, state_ is still Disconnected and no callback runs; the return value is the
    // only sign.
    if (!connection_.Connect(settings.server, settings.port)) return false;
    state_ = RelayClientState::Connecting;
    return true;
}

void RelayClient::Disconnect() {
    if (state_ == RelayClientState::Disconnected || state_ == RelayClientState::Disconnecting) return;
    // Only the state changes here. The room and the lobby list stay readable until Service
    // receives the end of the connection and calls Ended.
    state_ = RelayClientState::Disconnecting;
    connection_.Disconnect();
}

bool RelayClient::IsConnectedAndReady() const {
    return state_ == RelayClientState::ConnectedToMaster || state_ == RelayClientState::JoinedLobby ||
           state_ == RelayClientState::Joined;
}

bool RelayClient::JoinLobby() {
    if (state_ != RelayClientState::ConnectedToMaster || !SendMessage(wire::JoinLobby{})) return false;
    state_ = RelayClientState::JoiningLobby;
    return true;
}

bool RelayClient::CreateRoom(const std::string& name, const RelayRoomOptions& options) {
    if (state_ != RelayClientState::ConnectedToMaster && state_ != RelayClientState::JoinedLobby)
        return false;
    wire::CreateRoom request;
    request.name = name;
    // The limit travels as one byte, so it is clamped before the cast: 300 is sent as 255 and -1
    // as 0, which means no limit. The cast alone would turn 300 into 44.
    request.options.maxPlayers = static_cast<uint8_t>(std::clamp(options.maxPlayers, 0, 255));
    request.options.isOpen = options.isOpen;
    request.options.isVisible = options.isVisible;
    request.options.customProperties = options.customRoomProperties;
    request.options.lobbyProperties = options.customRoomPropertiesForLobby;
    request.options.isListed = options.isListed;
    if (!SendMessage(request)) return false;
    // Kept because a redirect brings back only the room name; Handle(Authenticated) needs these
    // options to repeat the create on the other node.
    createOptions_ = request.options;
    return StartJoining(wire::CreateRoom::kType);
}

bool RelayClient::StartJoining(uint8_t operation) {
    // Must be read before state_ is overwritten on the next line, since it decides where a refused
    // join returns to. Callers come here only once the request has been sent.
    joinedFromLobby_ = state_ == RelayClientState::JoinedLobby;
    state_ = RelayClientState::Joining;
    joinOperation_ = operation;
    return true;
}

bool RelayClient::JoinRoom(const std::string& name) {
    if (state_ != RelayClientState::ConnectedToMaster && state_ != RelayClientState::JoinedLobby)
        return false;
    if (!SendMessage(wire::JoinRoom{name})) return false;
    return StartJoining(wire::JoinRoom::kType);
}

bool RelayClient::JoinRandomRoom(const RelayProperties& expectedProperties, int expectedMaxPlayers) {
    if (state_ != RelayClientState::ConnectedToMaster && state_ != RelayClientState::JoinedLobby)
        return false;
    auto maxPlayers = static_cast<uint8_t>(std::clamp(expectedMaxPlayers, 0, 255));
    if (!SendMessage(wire::JoinRandomRoom{expectedProperties, maxPlayers})) return false;
    return StartJoining(wire::JoinRandomRoom::kType);
}

bool RelayClient::FindRoom(const std::string& name) {
    // A lookup leaves state_ alone, so it can be made from the master server, the lobby or a room
    // without disturbing any of them.
    if (!IsConnectedAndReady() || !SendMessage(wire::FindRoom{name})) return false;
    lookupName_ = name;
    return true;
}

bool RelayClient::LeaveRoom() {
    if (state_ != RelayClientState::Joined || !SendMessage(wire::LeaveRoom{})) return false;
    // room_ is kept until LeftRoom arrives, so InRoom is still true while leaving and a refused
    // leave can go back to Joined with its data intact.
    state_ = RelayClientState::Leaving;
    return true;
}

bool RelayClient::SetCustomProperties(const RelayProperties& properties) {
    return state_ == RelayClientState::Joined && SendMessage(SetRoomProperties{properties});
}

bool RelayClient::SetRoomOpenAndVisible(bool isOpen, bool isVisible) {
    if (state_ != RelayClientState::Joined || !SendMessage(SetRoomFlags{isOpen, isVisible})) return false;
    // The local copy changes at once, without waiting for the relay, unlike custom properties.
    // room_ can be dereferenced because Joined implies that it is set.
    room_->isOpen = isOpen;
    room_->isVisible = isVisible;
    return true;
}

bool RelayClient::RaiseEvent(uint8_t code, const Value& content) {
    if (state_ != RelayClientState::Joined || code > kMaxUserEventCode) return false;
    return SendMessage(wire::RaiseEvent{code, content});
}

void RelayClient::SendOutgoingCommands() {
    connection_.Flush();
}

void RelayClient::OnApplicationPause(bool paused) {
    connection_.SetPaused(paused, backgroundTimeout);
}

RelayPlayer RelayClient::LocalPlayer() const {
    if (room_) {
        if (const RelayPlayer* player = room_->GetPlayer(localActorNumber_)) return *player;
    }
    // Outside a room, or when the roster lacks the local actor, the result is built from nickName
    // and the current actor number, which is 0 after leaving or disconnecting.
    return {localActorNumber_, nickName, true, false};
}

bool RelayClient::IsMasterClient() const {
    return room_ && room_->masterClientId == localActorNumber_;
}

void RelayClient::AddCallbackTarget(RelayCallbacks* target) {
    // Adding the same target twice has no effect, so it is not notified twice. The listener holds
    // the bare pointer, so a target must be removed before it is destroyed.
    if (targetListeners_.contains(target)) return;
    targetListeners_[target] =
        targets_.AddListener([target](const std::function<void(RelayCallbacks&)>& call) { call(*target); });
}

void RelayClient::RemoveCallbackTarget(RelayCallbacks* target) {
    auto listener = targetListeners_.find(target);
    if (listener == targetListeners_.end()) return;
    targets_.RemoveListener(listener->second);
    targetListeners_.erase(listener);
}

int RelayClient::AddEventHandler(EventHandler handler) {
    return static_cast<int>(eventHandlers_.AddListener(std::move(handler)));
}

void RelayClient::RemoveEventHandler(int id) {
    eventHandlers_.RemoveListener(static_cast<std::uint64_t>(id));
}

void RelayClient::Service() {
    for (auto& incoming : connection_.Poll()) {
        using Kind = EnetClientConnection::Incoming::Kind;
        using End = EnetClientConnection::EndKind;
        switch (incoming.kind) {
        // Reached for the first connection and again after a redirect, so the second node receives
        // the same credentials. state_ does not move until the Authenticated answer.
        case Kind::Connected: {
            Authenticate auth;
            auth.appVersion = gameVersion_;
            auth.userId = authValues.userId;
            auth.nickname = nickName;
            auth.parameters = authValues.parameters;
            SendMessage(auth);
            break;
        }
        case Kind::Message:
            Receive(incoming.bytes);
            break;
        case Kind::Disconnected:
            // The first match wins: serverEnded_ is consulted only when the transport reports none
            // of the three named endings. Such an ending counts as DisconnectByServer if a
            // Disconnecting message came before it, otherwise as ClientTimeout.
            Ended(incoming.end == End::Requested        ? RelayDisconnectCause::DisconnectByClientLogic
                  : incoming.end == End::NeverConnected ? RelayDisconnectCause::ExceptionOnConnect
                  : incoming.end == End::Background     ? RelayDisconnectCause::BackgroundTimeout
                  : serverEnded_                        ? RelayDisconnectCause::DisconnectByServer
                                                        : RelayDisconnectCause::ClientTimeout);
            break;
        }
        // The rest of this batch came from a connection that has ended or been replaced, so it is
        // dropped; otherwise messages of the old node would be applied to the new session. The
        // exchange clears the flag so that later batches are handled in full.
        if (state_ == RelayClientState::Disconnected || std::exchange(movedNode_, false)) break;
    }
}

void RelayClient::Ended(RelayDisconnectCause cause) {
    // Everything tied to the session is reset before the notice, so OnDisconnected sees no room
    // and an empty list. disconnectMessage_ survives until the next ConnectUsingSettings.
    state_ = RelayClientState::Disconnected;
    redirect_.reset();
    room_.reset();
    localActorNumber_ = 0;
    roomList_.clear();
    Notify([&](RelayCallbacks& t) { t.OnDisconnected(cause, disconnectMessage_); });
}

void RelayClient::Receive(const Bytes& bytes) {
    auto decoded = Decode<RelayServerMessage>(bytes);
    // An undecodable message ends the connection instead of being skipped, and its error text is
    // kept for OnDisconnected.
    if (!decoded.message) {
        disconnectMessage_ = "bad message from the relay: " + decoded.error;
        serverEnded_ = true;
        connection_.Disconnect();
        return;
    }
    // The overload is picked at compile time, so a type added to RelayServerMessage needs a
    // matching Handle.
    std::visit([&](const auto& m) { Handle(m); }, *decoded.message);
}

void RelayClient::Handle(const Authenticated&) {
    // With a redirect pending this is the second node's answer: the saved request goes out, state_
    // stays Joining and OnConnectedToMaster is not raised.
    if (redirect_) {
        if (redirect_->operation == wire::CreateRoom::kType)
            SendMessage(wire::CreateRoom{redirect_->room, createOptions_});
        else
            SendMessage(wire::JoinRoom{redirect_->room});
        redirect_.reset();
        return;
    }
    state_ = RelayClientState::ConnectedToMaster;
    Notify([](RelayCallbacks& t) { t.OnConnectedToMaster(); });
}

void RelayClient::Handle(const Disconnecting& m) {
    serverEnded_ = true;
    disconnectMessage_ = m.message;
}

void RelayClient::Handle(const OperationFailed& m) {
    // A refused join leaves the client where it was: in the lobby or on the master server.
    auto back = [&] {
        state_ = joinedFromLobby_ ? RelayClientState::JoinedLobby : RelayClientState::ConnectedToMaster;
    };
    // A request that another node answers is answered as the request this client made.
    const bool joining = m.operation == wire::CreateRoom::kType || m.operation == wire::JoinRoom::kType ||
                         m.operation == wire::JoinRandomRoom::kType;
    // Example: a random join is redirected and repeated as JoinRoom, so the other node's refusal
    // names JoinRoom. joinOperation_ still holds JoinRandomRoom, and the caller gets
    // OnJoinRandomFailed.
    switch (joining && state_ == RelayClientState::Joining ? joinOperation_ : m.operation) {
    case wire::CreateRoom::kType:
        // The state moves back only while a join is pending; a failure arriving in another state
        // is reported without touching it.
        if (state_ == RelayClientState::Joining) back();
        Notify([&](RelayCallbacks& t) { t.OnCreateRoomFailed(m.code, m.message); });
        return;
    case wire::JoinRoom::kType:
        if (state_ == RelayClientState::Joining) back();
        Notify([&](RelayCallbacks& t) { t.OnJoinRoomFailed(m.code, m.message); });
        return;
    case wire::JoinRandomRoom::kType:
        if (state_ == RelayClientState::Joining) back();
        Notify([&](RelayCallbacks& t) { t.OnJoinRandomFailed(m.code, m.message); });
        return;
    case wire::FindRoom::kType:
        Notify([&](RelayCallbacks& t) { t.OnRoomFound(lookupName_, false, {}, m.message); });
        return;
    default:
        // A refused lobby join or leave (rate limit) leaves the client where it was.
        if (m.operation == wire::JoinLobby::kType && state_ == RelayClientState::JoiningLobby)
            state_ = RelayClientState::ConnectedToMaster;
        if (m.operation == wire::LeaveRoom::kType && state_ == RelayClientState::Leaving)
            state_ = RelayClientState::Joined;
        Notify([&](RelayCallbacks& t) { t.OnOperationRefused(m.code, m.message); });
    }
}

void RelayClient::Handle(const LobbyJoined&) {
    state_ = RelayClientState::JoinedLobby;
    roomList_.clear();
    Notify([](RelayCallbacks& t) { t.OnJoinedLobby(); });
}

void RelayClient::Handle(const wire::RoomList& m) {
    // Without a reset the entries are changes to the list already held.
    if (m.reset) roomList_.clear();
    std::vector<RelayRoomInfo> changed;
    for (const RoomListEntry& entry : m.entries) {
        // Erasing by name before adding keeps names unique and moves an updated room to the end.
        // With A and B listed, an update of A and a removal of B leave only A, while the callback
        // receives both, B marked as removed.
        std::erase_if(roomList_, [&](const RelayRoomInfo& r) { return r.name == entry.name; });
        RelayRoomInfo info = InfoOf(entry);
        if (!info.removedFromList) roomList_.push_back(info);
        changed.push_back(std::move(info));
    }
    Notify([&](RelayCallbacks& t) { t.OnRoomListUpdate(changed); });
}

void RelayClient::MarkMaster() {
    // Needs room_ to be set. Flags are recomputed for the whole roster, so the former master loses
    // its flag in the same pass; an id that matches nobody leaves no player marked.
    for (RelayPlayer& player : room_->players)
        player.isMasterClient = player.actorNumber == room_->masterClientId;
}

void RelayClient::Handle(const JoinedRoom& m) {
    state_ = RelayClientState::Joined;
    roomList_.clear(); // a client in a room is not in the lobby
    RelayRoom room;
    room.name = m.name;
    room.maxPlayers = m.options.maxPlayers;
    room.isOpen = m.options.isOpen;
    room.isVisible = m.options.isVisible;
    room.customProperties = m.options.customProperties;
    room.propertiesListedInLobby = m.options.lobbyProperties;
    room.masterClientId = m.masterActorNumber;
    localActorNumber_ = m.localActorNumber;
    for (const PlayerInfo& info : m.players)
        room.players.push_back(
            {info.actorNumber, info.nickname, info.actorNumber == m.localActorNumber, false});
    room_ = std::move(room);
    // Has to follow the move into room_, because it works on the stored roster, whose players were
    // all added as non-masters.
    MarkMaster();
    // The creator gets both notices, OnCreatedRoom first.
    if (m.created) Notify([](RelayCallbacks& t) { t.OnCreatedRoom(); });
    Notify([](RelayCallbacks& t) { t.OnJoinedRoom(); });
}

void RelayClient::Handle(const PlayerEntered& m) {
    if (!room_) return;
    room_->players.push_back({m.player.actorNumber, m.player.nickname, false, false});
    RelayPlayer player = room_->players.back();
    Notify([&](RelayCallbacks& t) { t.OnPlayerEnteredRoom(player); });
}

void RelayClient::Handle(const PlayerLeft& m) {
    if (!room_) return;
    const RelayPlayer* found = room_->GetPlayer(m.actorNumber);
    if (found == nullptr) return;
    // Copied before the erase, which invalidates the pointer. The callback gets the departed
    // player's data while the room no longer lists that player.
    RelayPlayer player = *found;
    std::erase_if(room_->players, [&](const RelayPlayer& p) { return p.actorNumber == m.actorNumber; });
    Notify([&](RelayCallbacks& t) { t.OnPlayerLeftRoom(player); });
}

void RelayClient::Handle(const MasterClientSwitched& m) {
    if (!room_) return;
    room_->masterClientId = m.actorNumber;
    MarkMaster();
    const RelayPlayer* master = room_->GetPlayer(m.actorNumber);
    // For an actor not in the roster the new id and flags stand, but no notice is sent.
    if (master == nullptr) return;
    RelayPlayer player = *master;
    Notify([&](RelayCallbacks& t) { t.OnMasterClientSwitched(player); });
}

void RelayClient::Handle(const RoomPropertiesChanged& m) {
    if (!room_) return;
    for (const auto& [key, value] : m.changed) {
        // A None value deletes its key. Properties a=1, b=2 with changes a=None, c=3 become b=2,
        // c=3, and the callback still sees a with None.
        if (value.isNone())
            room_->customProperties.erase(key);
        else
            room_->customProperties[key] = value;
    }
    Notify([&](RelayCallbacks& t) { t.OnRoomPropertiesUpdate(m.changed); });
}

void RelayClient::Handle(const RoomFlagsChanged& m) {
    if (!room_) return;
    room_->isOpen = m.isOpen;
    room_->isVisible = m.isVisible;
}

void RelayClient::Handle(const EventReceived& m) {
    if (!room_) return;
    eventHandlers_.Invoke(m.code, m.content, m.senderActorNumber);
}

void RelayClient::Handle(const LeftRoom&) {
    room_.reset();
    localActorNumber_ = 0;
    // Leaving leads to the master server even if the room was joined from the lobby, so a client
    // that wants the room list must call JoinLobby again.
    state_ = RelayClientState::ConnectedToMaster;
    Notify([](RelayCallbacks& t) { t.OnLeftRoom(); });
    Notify([](RelayCallbacks& t) { t.OnConnectedToMaster(); });
}

void RelayClient::Handle(const wire::RoomFound& m) {
    Notify([&](RelayCallbacks& t) {
        t.OnRoomFound(m.name, m.found, m.lobbyProperties, m.found ? "" : "room not found");
    });
}

// The room is on another relay node: the client moves there with the same token and asks again.
// Its lobby was on the node it leaves, so a refusal there brings it back to the master server.
void RelayClient::Handle(const wire::Redirect& m) {
    // A redirect is followed only while a join is pending, and only as a create or a join by name.
    if (state_ != RelayClientState::Joining) return;
    if (m.operation != wire::CreateRoom::kType && m.operation != wire::JoinRoom::kType) return;
    // settings() reports the new node from here on.
    settings_.server = m.host;
    settings_.port = m.port;
    joinedFromLobby_ = false;
    movedNode_ = true;
    if (!connection_.Connect(m.host, m.port)) {
        disconnectMessage_ = "cannot reach the relay node " + m.host + ":" + std::to_string(m.port);
        return Ended(RelayDisconnectCause::ExceptionOnConnect);
    }
    // Stored once the connection attempt has started; Handle(Authenticated) sends the request and
    // clears it, and Ended drops it if the connection fails first.
    redirect_ = m;
}

} // namespace dc
