#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dc {

class GameManager;
class Random;

// The computer seats' shared dice values and thinking delays, as the room property "bt" carries
// them: "v1,v2,...,v100;d1,d2,...,d100" (values 1..6, delays with "." and up to 7 significant
// digits, no trailing separators).
struct BotSequences {
    std::vector<int> diceValues;
    std::vector<float> delays;
};

inline constexpr int kBotSequenceLength = 100;

std::string FormatBotMoves(const BotSequences& sequences);

// Reads a "bt" text. Outside input: a value outside 1..6, an unreadable number, an empty half or
// halves of different lengths give nullopt rather than sequences that would later break a
// computer seat's roll.
std::optional<BotSequences> ParseBotMoves(std::string_view bt);

// Draws a new "bt" text from `random` (the drawing device's own source: the text, not the
// source, is what every device shares). Delays lie in [max(playerTime / 10, 1.5), playerTime / 8].
std::string generateBotMoves(Random& random, float playerTime);

// Replaces gameManager.botDiceValues and botDelays with the values of `bt`. A malformed text
// leaves them as they were and returns false.
bool extractBotMoves(std::string_view bt, GameManager& gameManager);

} // namespace dc
