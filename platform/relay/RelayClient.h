#pragma once

#include "engine/core/Event.h"
#include "platform/relay/EnetClientConnection.h"
#include "platform/relay/RelayTypes.h"
#include "wire/RelayMessages.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dc {

enum class RelayClientState {
    Disconnected,
    Connecting, // transport and authentication
    ConnectedToMaster,
    JoiningLobby,
    JoinedLobby,
    Joining, // creating or joining a room
    Joined,
    Leaving,
    Disconnecting,
};

// Client of the relay service. Non-blocking: requests are queued and answered through the
// callbacks, which all run inside Service(), called once per frame by the owner's frame loop.
// Requests return false (and send nothing) when the client is in the wrong state for them.
class RelayClient {
public:
    using EventHandler = std::function<void(uint8_t code, const wire::Value& content, int senderActorNumber)>;

    RelayClient() = default;

    AuthenticationValues authValues;
    std::string nickName; // sent at authentication; must be the authenticated player id
    // Seconds the connection survives while the application is paused (0.2 to 300).
    float backgroundTimeout = 60.0f;

    bool ConnectUsingSettings(const RelaySettings& settings, const std::string& gameVersion);
    void Disconnect();
    bool JoinLobby();
    bool CreateRoom(const std::string& name, const RelayRoomOptions& options);
    bool JoinRoom(const std::string& name);
    bool JoinRandomRoom(const RelayProperties& expectedProperties, int expectedMaxPlayers = 0);
    // Asks for the visible room of exactly this name, listed or not; answered by OnRoomFound. The
    // relay answers a few lookups a second per client and refuses the rest.
    bool FindRoom(const std::string& name);
    bool LeaveRoom();
    // Applied when the relay accepts them: every player, this one too, then gets
    // OnRoomPropertiesUpdate. A refusal (too many, too large) leaves the room as it was and comes
    // back as OnOperationRefused.
    bool SetCustomProperties(const RelayProperties& properties);
    bool SetRoomOpenAndVisible(bool isOpen, bool isVisible);
    // Reliable, to the other players of the room, not cached. Codes 0-199.
    bool RaiseEvent(uint8_t code, const wire::Value& content = {});
    // Puts everything queued on the wire now, without waiting for the next Service.
    void SendOutgoingCommands();
    void OnApplicationPause(bool paused);
    void Service();

    RelayClientState state() const { return state_; }
    const RelaySettings& settings() const { return settings_; }
    bool IsConnected() const { return state_ != RelayClientState::Disconnected; }
    bool IsConnectedAndReady() const;
    bool InLobby() const { return state_ == RelayClientState::JoinedLobby; }
    bool InRoom() const { return room_.has_value(); }
    const RelayRoom* CurrentRoom() const { return room_ ? &*room_ : nullptr; }
    RelayPlayer LocalPlayer() const;
    bool IsMasterClient() const;
    const std::vector<RelayRoomInfo>& RoomList() const { return roomList_; }
    // The reason the server gave when it last ended the connection.
    const std::string& disconnectMessage() const { return disconnectMessage_; }

    void AddCallbackTarget(RelayCallbacks* target);
    void RemoveCallbackTarget(RelayCallbacks* target);
    int AddEventHandler(EventHandler handler);
    void RemoveEventHandler(int id);

private:
    template <class M>
    bool SendMessage(const M& message);
    void Receive(const wire::Bytes& bytes);
    void Handle(const wire::Authenticated& m);
    void Handle(const wire::Disconnecting& m);
    void Handle(const wire::OperationFailed& m);
    void Handle(const wire::LobbyJoined& m);
    void Handle(const wire::RoomList& m);
    void Handle(const wire::JoinedRoom& m);
    void Handle(const wire::PlayerEntered& m);
    void Handle(const wire::PlayerLeft& m);
    void Handle(const wire::MasterClientSwitched& m);
    void Handle(const wire::RoomPropertiesChanged& m);
    void Handle(const wire::RoomFlagsChanged& m);
    void Handle(const wire::EventReceived& m);
    void Handle(const wire::LeftRoom& m);
    void Handle(const wire::RoomFound& m);
    void Handle(const wire::Redirect& m);
    bool StartJoining(uint8_t operation);
    void Ended(RelayDisconnectCause cause);
    void MarkMaster();
    template <class F>
    void Notify(F&& call);

    RelaySettings settings_;
    std::string gameVersion_;
    EnetClientConnection connection_;
    RelayClientState state_ = RelayClientState::Disconnected;
    std::optional<RelayRoom> room_;
    int localActorNumber_ = 0;
    std::vector<RelayRoomInfo> roomList_;
    std::string disconnectMessage_;
    bool serverEnded_ = false;
    bool joinedFromLobby_ = false;
    std::string lookupName_; // the last FindRoom, for a refusal that names no room
    // The create, join or random join under way: a relay node may send it to another node, whose
    // answer then counts as the answer to this request.
    uint8_t joinOperation_ = 0;
    wire::RoomOptions createOptions_;
    std::optional<wire::Redirect> redirect_; // to be sent once the other node has authenticated us
    bool movedNode_ = false;
    // Targets and handlers added during a notice hear from the next one; removed ones are not
    // called again.
    Event<const std::function<void(RelayCallbacks&)>&> targets_;
    std::map<RelayCallbacks*, std::uint64_t> targetListeners_;
    Event<uint8_t, const wire::Value&, int> eventHandlers_;
};

} // namespace dc
