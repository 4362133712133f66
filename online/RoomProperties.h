#pragma once

namespace dc {

// The relay application version of this build: only clients of the same version meet.
inline constexpr const char* kGameVersion = "1.4";

// The keys of the rooms' custom properties.
namespace RoomProperty {
// Match key of a random room: mode name + type name + stake ("ClassicTwoPlayer500"). Listed in the
// lobby; the one property a random join asks for.
inline constexpr const char* MatchKey = "m";
// Listed in the lobby for random rooms, never written.
inline constexpr const char* Listed = "v";
// The computer seats' dice values and delays.
inline constexpr const char* BotMoves = "bt";
// The seat that moves first.
inline constexpr const char* FirstPlayer = "fp";
// The stake of a private room.
inline constexpr const char* PrivateStake = "pc";
} // namespace RoomProperty

} // namespace dc
