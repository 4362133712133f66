#pragma once

#include <cstdint>

namespace dc {

// In-match relay event codes; payloads (match/RelayPayload.h) are ";"-separated decimal fields.
enum class EnumGame : std::uint8_t {
    DiceRoll = 50,     // value;seat
    PawnMove = 51,     // pawn;seat;steps (steps as rolled, also for a joint)
    PawnRemove = 52,   // seat;pawn
    DiceSave = 53,     // three integers, no effect
    BoardDigest = 180, // turn;seat;digest: the sender's board at a hand-over it played
};

} // namespace dc
