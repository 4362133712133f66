#pragma once

#include <cstddef>
#include <cstdint>

namespace dc::wire {

// Bumped whenever a message changes shape; a peer speaking another version is refused.
constexpr uint8_t kProtocolVersion = 1;

// Every length and count on the wire is bounded by one of these and checked before use.
constexpr size_t kMaxNameLength = 64;        // room names, user ids, nicknames, property keys, channels
constexpr size_t kMaxTextLength = 4096;      // string values, messages, tokens
constexpr size_t kMaxProperties = 32;        // entries of one property table
constexpr size_t kMaxLobbyKeys = 16;         // lobby-listed property keys of a room
constexpr size_t kMaxRoomPlayers = 255;      // players of one room
constexpr size_t kMaxRoomListEntries = 128;  // rooms in one room-list message
constexpr size_t kMaxAuthParameters = 8;     // custom authentication parameters
constexpr size_t kMaxChannels = 16;          // channels in one subscribe request
constexpr size_t kMaxFriends = 1024;         // user ids in one friends request
constexpr size_t kMaxPacketSize = 64 * 1024; // any one message, either direction
constexpr size_t kMaxRoomPropertyBytes = 16 * 1024; // keys and values of one room's properties, so
                                                    // that the room's state always fits a message

constexpr uint8_t kMaxUserEventCode = 199;

} // namespace dc::wire
