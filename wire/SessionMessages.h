#pragma once

#include "wire/Codec.h"

#include <string>
#include <utility>
#include <vector>

namespace dc::wire {

// Messages that open and close a session; the relay and the chat service share them.

// Why the server ends a session; also sent as the ENet disconnect data.
enum class DisconnectReason : uint8_t {
    None = 0,
    BadMessage = 1, // a packet did not decode
    AuthenticationFailed = 2,
    NicknameMismatch = 3,
    ReplacedByNewConnection = 4,
    NotAuthenticated = 5, // an operation before authentication
    ServerStopping = 6,
};

using AuthParameter = std::pair<std::string, std::string>;

// Client → server, the first message after the transport connects.
struct Authenticate {
    static constexpr uint8_t kType = 1;
    std::string appVersion;
    std::string userId;
    std::string nickname;                  // empty: the authenticated id
    std::vector<AuthParameter> parameters; // custom authentication: "username", "Token"

    static void Fields(auto& m, auto& c) {
        c.Text(m.appVersion, kMaxNameLength);
        c.Text(m.userId, kMaxNameLength);
        c.Text(m.nickname, kMaxNameLength);
        c.List(m.parameters, kMaxAuthParameters, [&](auto& p) {
            c.Text(p.first, kMaxNameLength);
            c.Text(p.second, kMaxTextLength);
        });
    }
};

// Server → client: the session is authenticated (for the relay: the client is on the master server).
struct Authenticated {
    static constexpr uint8_t kType = 64;
    std::string userId;

    static void Fields(auto& m, auto& c) { c.Text(m.userId, kMaxNameLength); }
};

// Server → client, just before the server ends the session.
struct Disconnecting {
    static constexpr uint8_t kType = 65;
    uint8_t reason = 0; // DisconnectReason
    std::string message;

    static void Fields(auto& m, auto& c) {
        c.U8(m.reason);
        c.Text(m.message, kMaxTextLength);
    }
};

// Server → client: a request was refused; the session goes on.
struct OperationFailed {
    static constexpr uint8_t kType = 68;
    uint8_t operation = 0; // the kType of the refused request
    int32_t code = 0;      // ErrorCode
    std::string message;

    static void Fields(auto& m, auto& c) {
        c.U8(m.operation);
        c.I32(m.code);
        c.Text(m.message, kMaxTextLength);
    }
};

enum ErrorCode : int32_t {
    kRoomNameTaken = 1,
    kRoomNotFound = 2,
    kRoomFull = 3,
    kRoomClosed = 4,
    kNoRandomMatch = 5,
    kInvalidRequest = 6, // wrong state or argument
    kRateLimited = 7,    // messages per second
    kPayloadTooLarge = 8,
    kRoomLimit = 9, // rooms created per player per minute
    kEventCodeOutOfRange = 10,
};

} // namespace dc::wire
