#pragma once

#include "server/common/EnetService.h"
#include "server/relay/LobbyDirectory.h"
#include "server/relay/RelayCluster.h"
#include "wire/RelayMessages.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace dc::server {

struct RelayServerOptions {
    EnetServiceOptions transport; // 3 hosts: 3 × 4,095 peers behind the one port
    // Relay tokens are checked against this key and application id (server/common/RelayToken.h).
    std::string tokenKey;
    std::string appId;
    int maxRoomsPerMinute = 30; // rooms one player name may create in any minute
    // Room lookups by name one session may make in any second: a private room's code cannot be
    // guessed by trying them all.
    int maxRoomLookupsPerSecond = 3;
    // With a Redis URL this relay is one node of a cluster (docs/deployment.md): its rooms are
    // listed in Redis, a new room goes to the least loaded node, and a client asking for a room
    // of another node is sent there with a Redirect. Empty: one relay with an in-memory lobby.
    std::string redisUrl;
    std::string redisPrefix = "dicecourt";     // of every key; one per cluster sharing a Redis
    std::string advertisedHost = "127.0.0.1";  // where other nodes send clients for this node's rooms
    std::chrono::milliseconds heartbeat{1000}; // a node silent for five is dead
};

// The relay: a master server with a default lobby per application version, rooms with custom
// properties and a master client, and events passed on to the other players of a room.
class RelayServer : private EnetHandler {
public:
    RelayServer();
    ~RelayServer() override;

    // Returns the port, or 0 when it could not be bound.
    uint16_t Start(const RelayServerOptions& options);
    void Stop();
    uint16_t port() const { return service_.port(); }
    size_t connectedPeers() const { return service_.connectedPeers(); }

private:
    struct Member {
        int32_t actorNumber = 0;
        PeerRef peer;
        std::string nickname;
    };
    struct Room {
        std::string name;
        uint64_t sequence = 0;
        wire::RoomOptions options; // current flags and properties
        int32_t nextActorNumber = 1;
        std::vector<Member> members; // in order of arrival; the first is the master client
    };
    struct Space; // one application version: its rooms and lobby
    struct Session {
        PeerRef peer;
        bool authenticated = false;
        std::string userId;
        Space* space = nullptr;
        bool inLobby = false;
        Room* room = nullptr;
        int32_t actorNumber = 0;
        std::deque<std::chrono::steady_clock::time_point> lookups; // within the last second
        bool waiting = false; // for the cluster's directory: later messages are held
        std::deque<wire::RelayClientMessage> held;
    };
    struct Placement;
    static constexpr size_t kMaxHeldMessages = 256;

    void OnConnected(PeerRef peer) override;
    void OnMessage(PeerRef peer, std::span<const uint8_t> bytes) override;
    void OnDisconnected(PeerRef peer) override;

    void Handle(Session& s, const wire::Authenticate& m);
    void Handle(Session& s, const wire::JoinLobby& m);
    void Handle(Session& s, const wire::CreateRoom& m);
    void Handle(Session& s, const wire::JoinRoom& m);
    void Handle(Session& s, const wire::JoinRandomRoom& m);
    void Handle(Session& s, const wire::LeaveRoom& m);
    void Handle(Session& s, const wire::SetRoomProperties& m);
    void Handle(Session& s, const wire::SetRoomFlags& m);
    void Handle(Session& s, const wire::RaiseEvent& m);
    void Handle(Session& s, const wire::FindRoom& m);
    void Dispatch(Session& s, const wire::RelayClientMessage& message);
    void Dispatch(Session& s, const std::function<void()>& handle, uint8_t operation);
    template <class Found>
    void Consult(Session& s, uint8_t operation, std::function<Found()> lookup,
                 std::function<void(Session&, Found&)> answer);
    void ResumeHeld(uint64_t key);

    void EnterLobby(Session& s, const std::vector<RoomListing>& rooms);
    void MakeRoom(Session& s, const std::string& name, uint64_t sequence, const wire::RoomOptions& options);
    void JoinHere(Session& s, const std::string& name);
    void JoinRandomInCluster(Session& s, const wire::JoinRandomRoom& m, int reads);
    static constexpr int kRandomJoinReads = 4; // of the directory for one random join, at most
    void FailNameTaken(const Session& s, const std::string& name);

    // Cluster: a room of another node, or a new room placed there.
    Placement Place(Space& space, const wire::CreateRoom& m);
    void Redirect(Session& s, uint8_t operation, const std::string& name, const std::string& node);
    void ForgetDeadNode(const std::string& node);
    void ForgetRoomsOf(const std::string& node);
    void SendLobbyChange(const std::string& version, const wire::Bytes& roomList);
    void BroadcastLobbyChange(Space& space, const wire::RoomListEntry& entry);
    void SweepAbandonedClaims();

    // A node's load for the placement of new rooms: its players and the seats its open rooms
    // keep for players still to come, so that a room placed here counts in full at once rather
    // than one player at a time as they arrive. Without waiting for the lock.
    int64_t Load() const;
    static int64_t OpenSeats(const Room& room);

    void Enter(Session& s, Room& room, bool created);
    void Leave(Session& s, bool notifyLeaver);
    void EndSession(uint64_t key);
    void PublishRoom(Space& space, const Room& room);
    Space& SpaceOf(const std::string& version);
    void WithdrawRoom(Space& space, const std::string& name, bool listed);
    bool CanCreateRoom(const Session& s); // refuses the creation when it is not
    bool CanLookUpRoom(Session& s);
    void Fail(const Session& s, uint8_t operation, int32_t code, std::string message);
    template <class M>
    void SendTo(PeerRef peer, const M& message);
    template <class M>
    void SendToRoom(const Room& room, const M& message, int32_t exceptActor);

    RelayServerOptions options_;
    std::mutex mutex_; // everything below; the host threads share it
    std::unordered_map<uint64_t, Session> sessions_;
    std::unordered_map<std::string, uint64_t> sessionByUser_;
    std::map<std::string, std::unique_ptr<Space>> spaces_;
    std::unordered_map<std::string, std::deque<std::chrono::steady_clock::time_point>> roomCreations_;
    uint64_t nextSequence_ = 1;
    std::atomic<int64_t> openSeats_{0}; // of every room here; changed under mutex_, read without
    bool stopping_ = false;
    // Names claimed here with no room yet, and for how many heartbeats.
    std::map<std::string, int> abandonedSuspects_;
    std::unique_ptr<RelayCluster> cluster_; // set when this relay is a node of a cluster
    EnetService service_;                   // last: stopped and destroyed before the state it calls into
};

} // namespace dc::server
