#pragma once

#include <cstdint>

namespace dc {

// Room-level relay event codes.
enum class EnumPhoton : std::uint8_t {
    BeginPrivateGame = 171,
    NextPlayerTurn = 172,
    StartWithBots = 173,
    StartGame = 174,
    SendChatMessage = 175,
    SendChatEmojiMessage = 176,
    AddFriend = 177,
    FinishedGame = 178,
    ReadyToPlay = 179,
    // The sender added its first opponent as a friend (payload: the integer 1).
    AddedOpponent = 192,
};

} // namespace dc
