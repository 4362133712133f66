/*
 * Draws, writes and reads the text that shares computer seats' dice values and delays between
 * devices. generateBotMoves fills both sequences and formats them. extractBotMoves parses the
 * received text completely before it touches GameManager, so a rejected text changes nothing
 * there.
 */
#include "match/BotMoves.h"

#include "engine/core/Random.h"
#include "match/GameManager.h"

#include <algorithm>
#include <charconv>

namespace dc {
namespace {

// Splits at `separator`; an empty text gives no pieces.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    // The pieces are views into the text, which has to outlive them. An empty piece is kept, so
    // "1,,2" yields three pieces and later fails as a number.
    std::vector<std::string_view> pieces;
    if (text.empty()) return pieces;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        // Without a further separator, end is npos and substr cuts the oversized length down to
        // the rest of the text.
        pieces.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

template <class Number>
std::optional<Number> ParseNumber(std::string_view piece) {
    Number value{};
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // The whole piece has to be consumed. For "2x" reading stops at the x, so the piece is refused
    // instead of passing as 2.
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

void AppendDelay(std::string& out, float delay) {
    char buffer[32];
    // to_chars ignores the locale, so the decimal sign is a point on every device and cannot clash
    // with the comma between values.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, delay, std::chars_format::general, 7);
    out.append(buffer, result.ptr);
}

} // namespace

std::string FormatBotMoves(const BotSequences& sequences) {
    std::string out;
    for (size_t i = 0; i < sequences.diceValues.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(sequences.diceValues[i]);
    }
    out += ';';
    for (size_t i = 0; i < sequences.delays.size(); ++i) {
        if (i > 0) out += ',';
        AppendDelay(out, sequences.delays[i]);
    }
    return out;
}

std::optional<BotSequences> ParseBotMoves(std::string_view bt) {
    // Only the first semicolon divides the halves. A second one ends up inside a delay piece and
    // fails to parse there.
    size_t separator = bt.find(';');
    if (separator == std::string_view::npos) return std::nullopt;
    BotSequences sequences;
    for (std::string_view piece : Split(bt.substr(0, separator), ',')) {
        std::optional<int> value = ParseNumber<int>(piece);
        if (!value || *value < 1 || *value > 6) return std::nullopt;
        sequences.diceValues.push_back(*value);
    }
    for (std::string_view piece : Split(bt.substr(separator + 1), ',')) {
        std::optional<float> delay = ParseNumber<float>(piece);
        // The negated comparison also rejects NaN, which from_chars can read from text and which
        // would pass a plain "less than 0" test. The upper limit rejects infinity.
        if (!delay || !(*delay >= 0.0f) || *delay > 3600.0f) return std::nullopt;
        sequences.delays.push_back(*delay);
    }
    // Both sequences are read at the same position, taken modulo the number of delays.
    if (sequences.delays.empty() || sequences.diceValues.size() != sequences.delays.size())
        return std::nullopt;
    return sequences;
}

std::string generateBotMoves(Random& random, float playerTime) {
    BotSequences sequences;
    // A playerTime of 20 gives a range of 2.0 to 2.5.
    float lo = std::max(playerTime / 10.0f, 1.5f);
    float hi = playerTime * 0.125f;
    // The upper bound 7 is exclusive, so values are 1 to 6. All dice values are drawn before the
    // delays, and changing that order would change the text a given seed produces.
    for (int i = 0; i < kBotSequenceLength; ++i)
        sequences.diceValues.push_back(random.Range(1, 7));
    for (int i = 0; i < kBotSequenceLength; ++i)
        sequences.delays.push_back(random.Range(lo, hi));
    return FormatBotMoves(sequences);
}

bool extractBotMoves(std::string_view bt, GameManager& gameManager) {
    std::optional<BotSequences> sequences = ParseBotMoves(bt);
    if (!sequences) return false;
    gameManager.botDiceValues = std::move(sequences->diceValues);
    gameManager.botDelays = std::move(sequences->delays);
    return true;
}

} // namespace dc
