#pragma once

#include "match/EnumGame.h"
#include "match/MatchRelay.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace dc {

// The in-match events' payloads, each written and read in one place: decimal fields separated by
// ";", without spaces or a trailing separator, in the order of `fields()`.
struct DiceRollPayload {
    static constexpr EnumGame kCode = EnumGame::DiceRoll;
    int value = 0;
    int seat = 0;
    auto fields() { return std::tie(value, seat); }
};

struct PawnMovePayload {
    static constexpr EnumGame kCode = EnumGame::PawnMove;
    int pawn = 0;
    int seat = 0;
    int steps = 0; // as rolled, also for a joint (the receiver halves it)
    auto fields() { return std::tie(pawn, seat, steps); }
};

struct PawnRemovePayload {
    static constexpr EnumGame kCode = EnumGame::PawnRemove;
    int seat = 0;
    int pawn = 0;
    auto fields() { return std::tie(seat, pawn); }
};

struct DiceSavePayload {
    static constexpr EnumGame kCode = EnumGame::DiceSave;
    int first = 0;
    int second = 0;
    int third = 0;
    auto fields() { return std::tie(first, second, third); }
};

// A device's board at the turn hand-over it played (see docs/protocol.md).
struct BoardDigestPayload {
    static constexpr EnumGame kCode = EnumGame::BoardDigest;
    int turn = 0; // the match's hand-over count, the same on every device
    int seat = 0; // the sending player's seat
    std::uint64_t digest = 0;
    auto fields() { return std::tie(turn, seat, digest); }
};

namespace relay_payload {
bool Read(std::string_view piece, int& value);
bool Read(std::string_view piece, std::uint64_t& value);
} // namespace relay_payload

template <class Payload>
RelayContent EncodePayload(Payload payload) {
    std::string out;
    auto append = [&out](auto value) {
        if (!out.empty()) out += ';';
        out += std::to_string(value);
    };
    std::apply([&append](auto&... field) { (append(field), ...); }, payload.fields());
    return out;
}

// The payload of an event's content, or nothing when the content is not exactly the payload's
// decimal fields (outside input: such an event is dropped, never indexed with).
template <class Payload>
std::optional<Payload> DecodePayload(const RelayContent& content) {
    const std::string* text = std::get_if<std::string>(&content);
    if (!text) return std::nullopt;
    Payload payload;
    std::string_view rest = *text;
    bool ok = true;
    bool first = true;
    std::apply(
        [&](auto&... field) {
            auto next = [&](auto& value) {
                if (!ok) return;
                if (!first) {
                    if (rest.empty() || rest.front() != ';') return void(ok = false);
                    rest.remove_prefix(1);
                }
                first = false;
                const size_t end = std::min(rest.find(';'), rest.size());
                ok = relay_payload::Read(rest.substr(0, end), value);
                rest.remove_prefix(end);
            };
            (next(field), ...);
        },
        payload.fields());
    if (!ok || !rest.empty()) return std::nullopt;
    return payload;
}

template <class Payload>
void RaisePayload(MatchRelay& relay, Payload payload) {
    relay.RaiseEvent(std::uint8_t(Payload::kCode), EncodePayload(payload));
}

} // namespace dc
