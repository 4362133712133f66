#pragma once

#include "wire/SessionMessages.h"

#include <variant>

namespace dc::wire {

// ---- client → relay ----

struct JoinLobby {
    static constexpr uint8_t kType = 2;
    static void Fields(auto&, auto&) {}
};

struct RoomOptions {
    uint8_t maxPlayers = 0; // 0: no limit
    bool isOpen = true;
    bool isVisible = true;
    Properties customProperties;
    std::vector<std::string> lobbyProperties; // keys shown in the lobby's room list
    // An unlisted room (a private room) is in no lobby's room list and no random join: it is
    // found only by its exact name (FindRoom).
    bool isListed = true;

    static void Fields(auto& m, auto& c) {
        c.U8(m.maxPlayers);
        c.Bool(m.isOpen);
        c.Bool(m.isVisible);
        c.Props(m.customProperties, kMaxProperties);
        c.List(m.lobbyProperties, kMaxLobbyKeys, [&](auto& key) { c.Text(key, kMaxNameLength); });
        c.Bool(m.isListed);
    }
};

struct CreateRoom {
    static constexpr uint8_t kType = 3;
    std::string name; // empty: the relay names the room
    RoomOptions options;

    static void Fields(auto& m, auto& c) {
        c.Text(m.name, kMaxNameLength);
        RoomOptions::Fields(m.options, c);
    }
};

struct JoinRoom {
    static constexpr uint8_t kType = 4;
    std::string name;

    static void Fields(auto& m, auto& c) { c.Text(m.name, kMaxNameLength); }
};

struct JoinRandomRoom {
    static constexpr uint8_t kType = 5;
    Properties expectedProperties;
    uint8_t maxPlayers = 0; // 0: any

    static void Fields(auto& m, auto& c) {
        c.Props(m.expectedProperties, kMaxProperties);
        c.U8(m.maxPlayers);
    }
};

struct LeaveRoom {
    static constexpr uint8_t kType = 6;
    static void Fields(auto&, auto&) {}
};

struct SetRoomProperties {
    static constexpr uint8_t kType = 7;
    Properties properties; // a None value removes the key

    static void Fields(auto& m, auto& c) { c.Props(m.properties, kMaxProperties); }
};

struct SetRoomFlags {
    static constexpr uint8_t kType = 8;
    bool isOpen = true;
    bool isVisible = true;

    static void Fields(auto& m, auto& c) {
        c.Bool(m.isOpen);
        c.Bool(m.isVisible);
    }
};

struct RaiseEvent {
    static constexpr uint8_t kType = 9;
    uint8_t code = 0;
    Value content;

    static void Fields(auto& m, auto& c) {
        c.U8(m.code);
        c.Val(m.content);
    }
};

// Asks for the room of exactly this name, listed or not (the private-code dialog).
struct FindRoom {
    static constexpr uint8_t kType = 10;
    std::string name;

    static void Fields(auto& m, auto& c) { c.Text(m.name, kMaxNameLength); }
};

using RelayClientMessage = std::variant<Authenticate, JoinLobby, CreateRoom, JoinRoom, JoinRandomRoom,
                                        LeaveRoom, SetRoomProperties, SetRoomFlags, RaiseEvent, FindRoom>;

// ---- relay → client ----

struct LobbyJoined {
    static constexpr uint8_t kType = 66;
    static void Fields(auto&, auto&) {}
};

struct RoomListEntry {
    std::string name;
    uint8_t playerCount = 0;
    uint8_t maxPlayers = 0;
    bool isOpen = true;
    bool removed = false; // gone from the list (closed down, emptied or made invisible)
    Properties lobbyProperties;

    static void Fields(auto& m, auto& c) {
        c.Text(m.name, kMaxNameLength);
        c.U8(m.playerCount);
        c.U8(m.maxPlayers);
        c.Bool(m.isOpen);
        c.Bool(m.removed);
        c.Props(m.lobbyProperties, kMaxLobbyKeys);
    }
};

// The lobby's room list: a full list (the first message has `reset`) or changed entries.
struct RoomList {
    static constexpr uint8_t kType = 67;
    bool reset = false;
    std::vector<RoomListEntry> entries;

    static void Fields(auto& m, auto& c) {
        c.Bool(m.reset);
        c.List(m.entries, kMaxRoomListEntries, [&](auto& e) { RoomListEntry::Fields(e, c); });
    }
};

struct PlayerInfo {
    int32_t actorNumber = 0;
    std::string nickname;

    static void Fields(auto& m, auto& c) {
        c.I32(m.actorNumber);
        c.Text(m.nickname, kMaxNameLength);
    }
};

struct JoinedRoom {
    static constexpr uint8_t kType = 69;
    bool created = false;
    std::string name;
    RoomOptions options; // the room's current state
    int32_t localActorNumber = 0;
    int32_t masterActorNumber = 0;
    std::vector<PlayerInfo> players; // in order of arrival, the local player included

    static void Fields(auto& m, auto& c) {
        c.Bool(m.created);
        c.Text(m.name, kMaxNameLength);
        RoomOptions::Fields(m.options, c);
        c.I32(m.localActorNumber);
        c.I32(m.masterActorNumber);
        c.List(m.players, kMaxRoomPlayers, [&](auto& p) { PlayerInfo::Fields(p, c); });
    }
};

struct PlayerEntered {
    static constexpr uint8_t kType = 70;
    PlayerInfo player;

    static void Fields(auto& m, auto& c) { PlayerInfo::Fields(m.player, c); }
};

struct PlayerLeft {
    static constexpr uint8_t kType = 71;
    int32_t actorNumber = 0;

    static void Fields(auto& m, auto& c) { c.I32(m.actorNumber); }
};

struct MasterClientSwitched {
    static constexpr uint8_t kType = 72;
    int32_t actorNumber = 0;

    static void Fields(auto& m, auto& c) { c.I32(m.actorNumber); }
};

// Sent to every player of the room, the one who set them included.
struct RoomPropertiesChanged {
    static constexpr uint8_t kType = 73;
    Properties changed;

    static void Fields(auto& m, auto& c) { c.Props(m.changed, kMaxProperties); }
};

struct RoomFlagsChanged {
    static constexpr uint8_t kType = 74;
    bool isOpen = true;
    bool isVisible = true;

    static void Fields(auto& m, auto& c) {
        c.Bool(m.isOpen);
        c.Bool(m.isVisible);
    }
};

struct EventReceived {
    static constexpr uint8_t kType = 75;
    uint8_t code = 0;
    int32_t senderActorNumber = 0;
    Value content;

    static void Fields(auto& m, auto& c) {
        c.U8(m.code);
        c.I32(m.senderActorNumber);
        c.Val(m.content);
    }
};

// The client left its room and is back on the master server (not in the lobby).
struct LeftRoom {
    static constexpr uint8_t kType = 76;
    static void Fields(auto&, auto&) {}
};

// The answer to FindRoom: whether a visible room of that name exists, and then the values of its
// lobby-listed keys.
struct RoomFound {
    static constexpr uint8_t kType = 77;
    std::string name;
    bool found = false;
    Properties lobbyProperties;

    static void Fields(auto& m, auto& c) {
        c.Text(m.name, kMaxNameLength);
        c.Bool(m.found);
        c.Props(m.lobbyProperties, kMaxLobbyKeys);
    }
};

// The room asked for lives on another relay node (or is to be made there): the client connects to
// host:port, authenticates with the same token and sends `operation` (CreateRoom or JoinRoom) for
// `room` there.
struct Redirect {
    static constexpr uint8_t kType = 78;
    uint8_t operation = 0;
    std::string room;
    std::string host;
    uint16_t port = 0;

    static void Fields(auto& m, auto& c) {
        c.U8(m.operation);
        c.Text(m.room, kMaxNameLength);
        c.Text(m.host, kMaxNameLength);
        c.U16(m.port);
    }
};

using RelayServerMessage =
    std::variant<Authenticated, Disconnecting, OperationFailed, LobbyJoined, RoomList, JoinedRoom,
                 PlayerEntered, PlayerLeft, MasterClientSwitched, RoomPropertiesChanged, RoomFlagsChanged,
                 EventReceived, LeftRoom, RoomFound, Redirect>;

} // namespace dc::wire
