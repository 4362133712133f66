#pragma once

#include "wire/Value.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dc {

using RelayProperties = wire::Properties;

enum class RelayProtocol { Udp };

// Connection settings of the relay client.
struct RelaySettings {
    std::string server = "127.0.0.1";
    uint16_t port = 0;
    std::string fixedRegion = "eu"; // the one region this relay serves
    RelayProtocol protocol = RelayProtocol::Udp;
    std::string appId;
};

enum class CustomAuthenticationType { Custom };

// Custom authentication: the relay checks the parameters ("username" and "Token") itself.
struct AuthenticationValues {
    CustomAuthenticationType authType = CustomAuthenticationType::Custom;
    std::string userId;
    std::vector<std::pair<std::string, std::string>> parameters;

    void AddAuthParameter(std::string key, std::string value) {
        parameters.emplace_back(std::move(key), std::move(value));
    }
};

struct RelayPlayer {
    int actorNumber = 0;
    std::string nickName; // the authenticated player id
    bool isLocal = false;
    bool isMasterClient = false;
};

struct RelayRoomOptions {
    int maxPlayers = 0; // 0: no limit
    bool isOpen = true;
    bool isVisible = true;
    // An unlisted room is shown in no lobby and taken by no random join: it is found by name only.
    bool isListed = true;
    RelayProperties customRoomProperties;
    std::vector<std::string> customRoomPropertiesForLobby;
};

// A room as the lobby lists it.
struct RelayRoomInfo {
    std::string name;
    int playerCount = 0;
    int maxPlayers = 0;
    bool isOpen = true;
    bool removedFromList = false;
    RelayProperties customProperties; // the lobby-listed ones
};

// The room the client is in.
struct RelayRoom {
    std::string name;
    int maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    RelayProperties customProperties;
    std::vector<std::string> propertiesListedInLobby;
    std::vector<RelayPlayer> players; // in order of arrival
    int masterClientId = 0;

    int playerCount() const { return int(players.size()); }
    const RelayPlayer* GetPlayer(int actorNumber) const;
};

enum class RelayDisconnectCause {
    None,
    DisconnectByClientLogic,
    DisconnectByServer, // the server's reason is in the message
    ClientTimeout,      // the server stopped answering
    ExceptionOnConnect, // the server could not be reached
    BackgroundTimeout,  // the application stayed paused longer than the background timeout
};

// Error codes of refused operations; the same numbers as wire::ErrorCode.
namespace RelayErrorCode {
constexpr int RoomNameTaken = 1;
constexpr int RoomNotFound = 2;
constexpr int RoomFull = 3;
constexpr int RoomClosed = 4;
constexpr int NoRandomMatch = 5;
constexpr int InvalidRequest = 6;
constexpr int RateLimited = 7;
constexpr int PayloadTooLarge = 8;
constexpr int RoomLimit = 9;
constexpr int EventCodeOutOfRange = 10;
} // namespace RelayErrorCode

// The notices of the relay client. Override what you need; all run inside RelayClient::Service.
class RelayCallbacks {
public:
    virtual ~RelayCallbacks() = default;
    virtual void OnConnectedToMaster() {}
    virtual void OnJoinedLobby() {}
    virtual void OnRoomListUpdate(const std::vector<RelayRoomInfo>& /*changed*/) {}
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(int /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinedRoom() {}
    virtual void OnJoinRoomFailed(int /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinRandomFailed(int /*code*/, const std::string& /*message*/) {}
    virtual void OnPlayerEnteredRoom(const RelayPlayer& /*player*/) {}
    virtual void OnPlayerLeftRoom(const RelayPlayer& /*player*/) {}
    virtual void OnMasterClientSwitched(const RelayPlayer& /*newMaster*/) {}
    virtual void OnRoomPropertiesUpdate(const RelayProperties& /*changed*/) {}
    virtual void OnLeftRoom() {}
    virtual void OnDisconnected(RelayDisconnectCause /*cause*/, const std::string& /*message*/) {}
    // A refusal of something that has no failure notice of its own (rate, size, event code).
    virtual void OnOperationRefused(int /*code*/, const std::string& /*message*/) {}
    // The answer to FindRoom: found with the values of the room's lobby-listed keys, or not found
    // (or the lookup refused) with the reason.
    virtual void OnRoomFound(const std::string& /*name*/, bool /*found*/, const RelayProperties& /*listed*/,
                             const std::string& /*message*/) {}
};

} // namespace dc
