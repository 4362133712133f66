#pragma once

#include "platform/backend/BackendClient.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace dc {

// Readers of the back-end's answers. Answers are outside input: every reader checks each field's
// type and gives nullopt for an answer of the wrong shape; none throws.

struct LoginAnswer {
    LoginResult result;
    std::string sessionTicket;
};

std::optional<LoginAnswer> ReadLoginAnswer(const nlohmann::json& answer);
std::optional<UserDataMap> ReadUserData(const nlohmann::json& answer);
std::optional<std::vector<FriendInfo>> ReadFriends(const nlohmann::json& answer);
std::optional<std::string> ReadRelayToken(const nlohmann::json& answer);

// The error of a refused call: the body's "error" and "errorMessage" when it has them, else a
// name and a message made from the HTTP status.
BackendError ReadError(int httpStatus, const std::string& body);

} // namespace dc
