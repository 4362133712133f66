/*
 * Reads one decimal field of a relay payload, accepting it only if the whole piece is a number
 * that fits the type.
 */
#include "match/RelayPayload.h"

#include <charconv>

namespace dc::relay_payload {
namespace {

template <class Number>
bool ReadNumber(std::string_view piece, Number& value) {
    if (piece.empty()) return false;
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Parsing stops at the first foreign character, so "4x" yields 4 but ends early and is
    // refused.
    return error == std::errc() && end == piece.data() + piece.size();
}

} // namespace

bool Read(std::string_view piece, int& value) {
    return ReadNumber(piece, value);
}

bool Read(std::string_view piece, std::uint64_t& value) {
    return ReadNumber(piece, value);
}

} // namespace dc::relay_payload
