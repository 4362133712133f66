/*
 * Defines the messages that chat clients and the chat server exchange, each a struct with a type
 * number and one field list. Encode writes the number after the protocol version; Decode takes the
 * first alternative of ChatClientMessage or ChatServerMessage whose kType matches. Numbers must
 * therefore be unique within a variant, and a message missing from its variant is refused as
 * unknown. The order of calls in Fields is the byte layout, so both ends have to change together.
 */
#pragma once

#include "wire/SessionMessages.h"

#include <variant>

namespace dc::wire {

// ---- client → chat ----

struct Subscribe {
    static constexpr uint8_t kType = 20;
    std::vector<std::string> channels;

    static void Fields(auto& m, auto& c) {
        c.List(m.channels, kMaxChannels, [&](auto& ch) { c.Text(ch, kMaxNameLength); });
    }
};

// Carries no sender; that field appears only in PrivateMessageReceived.
struct SendPrivateMessage {
    static constexpr uint8_t kType = 21;
    std::string target;
    std::string text;

    static void Fields(auto& m, auto& c) {
        c.Text(m.target, kMaxNameLength);
        c.Text(m.text, kMaxTextLength);
    }
};

struct SetStatus {
    static constexpr uint8_t kType = 22;
    int32_t status = 0; // 0 offline, 2 online, other numbers passed through
    bool hasMessage = false;
    std::string message;

    // The text is written even when hasMessage is false, as an empty text of two length bytes if
    // unset, so the layout does not depend on the flag.
    static void Fields(auto& m, auto& c) {
        c.I32(m.status);
        c.Bool(m.hasMessage);
        c.Text(m.message, kMaxTextLength);
    }
};

struct AddFriends {
    static constexpr uint8_t kType = 23;
    std::vector<std::string> userIds;

    // A list longer than kMaxFriends makes Encode return an empty buffer; it is not cut short.
    static void Fields(auto& m, auto& c) {
        c.List(m.userIds, kMaxFriends, [&](auto& id) { c.Text(id, kMaxNameLength); });
    }
};

struct RemoveFriends {
    static constexpr uint8_t kType = 24;
    std::vector<std::string> userIds;

    static void Fields(auto& m, auto& c) {
        c.List(m.userIds, kMaxFriends, [&](auto& id) { c.Text(id, kMaxNameLength); });
    }
};

using ChatClientMessage =
    std::variant<Authenticate, Subscribe, SendPrivateMessage, SetStatus, AddFriends, RemoveFriends>;

// ---- chat → client ----

struct Subscribed {
    static constexpr uint8_t kType = 80;
    std::vector<std::string> channels;

    static void Fields(auto& m, auto& c) {
        c.List(m.channels, kMaxChannels, [&](auto& ch) { c.Text(ch, kMaxNameLength); });
    }
};

// A private message, to its target and echoed to its sender.
struct PrivateMessageReceived {
    static constexpr uint8_t kType = 81;
    std::string sender;
    std::string target;
    std::string text;

    static void Fields(auto& m, auto& c) {
        c.Text(m.sender, kMaxNameLength);
        c.Text(m.target, kMaxNameLength);
        c.Text(m.text, kMaxTextLength);
    }
};

struct StatusUpdate {
    static constexpr uint8_t kType = 82;
    std::string userId;
    int32_t status = 0;
    bool hasMessage = false;
    std::string message;

    // The fields of SetStatus in the same order, with the user's id in front.
    static void Fields(auto& m, auto& c) {
        c.Text(m.userId, kMaxNameLength);
        c.I32(m.status);
        c.Bool(m.hasMessage);
        c.Text(m.message, kMaxTextLength);
    }
};

using ChatServerMessage = std::variant<Authenticated, Disconnecting, OperationFailed, Subscribed,
                                       PrivateMessageReceived, StatusUpdate>;

} // namespace dc::wire
