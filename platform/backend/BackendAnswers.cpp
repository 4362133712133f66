/*
 * Turns the back-end's JSON answers into typed values. The readers share one policy: a missing or
 * mistyped required field rejects the whole answer with nullopt, optional texts become empty, and
 * an absent collection counts as an empty one. ReadError differs in that it produces a filled-in
 * error whatever the body holds.
 */
#include "platform/backend/BackendAnswers.h"

namespace dc {

using nlohmann::json;

namespace {

// The text under `key`; nullopt when it is missing or not a string.
std::optional<std::string> Text(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string TextOrEmpty(const json& object, const char* key) {
    return Text(object, key).value_or("");
}

// The member `key` of an object answer; null when absent.
const json* Member(const json& answer, const char* key) {
    if (!answer.is_object()) return nullptr;
    auto it = answer.find(key);
    // Points into `answer`, so it is valid only while that object lives unchanged. A member
    // holding JSON null still gives a non-null pointer.
    return it == answer.end() ? nullptr : &*it;
}

} // namespace

std::optional<LoginAnswer> ReadLoginAnswer(const json& answer) {
    if (!answer.is_object()) return std::nullopt;
    std::optional<std::string> id = Text(answer, "PlayFabId");
    std::optional<std::string> ticket = Text(answer, "SessionTicket");
    const json* created = Member(answer, "NewlyCreated");
    // "NewlyCreated" may be absent, which reads as false, but a value of another type, such as the
    // string "true", rejects the login.
    if (!id || id->empty() || !ticket || ticket->empty() || (created && !created->is_boolean()))
        return std::nullopt;
    return LoginAnswer{{*id, created && created->get<bool>()}, *ticket};
}

std::optional<UserDataMap> ReadUserData(const json& answer) {
    if (!answer.is_object()) return std::nullopt;
    const json* entries = Member(answer, "Data");
    // Only an absent "Data" means no entries; an explicit null gets past this line and is rejected
    // by the next check.
    if (!entries) return UserDataMap{};
    if (!entries->is_object()) return std::nullopt;
    UserDataMap map;
    for (const auto& [key, entry] : entries->items()) {
        std::optional<std::string> value = entry.is_object() ? Text(entry, "Value") : std::nullopt;
        // One bad entry discards the whole map, so a caller does not mistake partial data for the
        // full set. An empty "Value" is accepted.
        if (!value) return std::nullopt;
        map[key] =
            UserDataRecord{*value, TextOrEmpty(entry, "LastUpdated"), TextOrEmpty(entry, "Permission")};
    }
    return map;
}

std::optional<std::vector<FriendInfo>> ReadFriends(const json& answer) {
    if (!answer.is_object()) return std::nullopt;
    const json* entries = Member(answer, "Friends");
    if (!entries) return std::vector<FriendInfo>{};
    if (!entries->is_array()) return std::nullopt;
    std::vector<FriendInfo> friends;
    for (const json& entry : *entries) {
        std::optional<std::string> id = entry.is_object() ? Text(entry, "FriendPlayFabId") : std::nullopt;
        // The id must be present as text, while a missing display name or Facebook id just stays
        // empty.
        if (!id) return std::nullopt;
        friends.push_back({*id, TextOrEmpty(entry, "TitleDisplayName"), TextOrEmpty(entry, "FacebookId")});
    }
    return friends;
}

std::optional<std::string> ReadRelayToken(const json& answer) {
    if (!answer.is_object()) return std::nullopt;
    std::optional<std::string> token = Text(answer, "PhotonCustomAuthenticationToken");
    if (!token || token->empty()) return std::nullopt;
    return token;
}

BackendError ReadError(int httpStatus, const std::string& body) {
    BackendError error;
    error.httpCode = httpStatus;
    // Parsing without exceptions yields a discarded value for a malformed body. That is not an
    // object, so an HTML page sent with status 502 ends as "ServiceError" and "The back-end
    // answered HTTP 502".
    json answer = json::parse(body, nullptr, false);
    if (answer.is_object()) {
        error.error = TextOrEmpty(answer, "error");
        error.errorMessage = TextOrEmpty(answer, "errorMessage");
        // The details keep their JSON form as compact text, since their shape is not checked; the
        // replace handler stops dump from throwing on invalid UTF-8.
        if (const json* details = Member(answer, "errorDetails"))
            error.details = details->dump(-1, ' ', false, json::error_handler_t::replace);
    }
    // Each fallback applies on its own, so an answer with just an error name keeps it and gains
    // the generic message.
    if (error.error.empty()) error.error = "ServiceError";
    if (error.errorMessage.empty())
        error.errorMessage = "The back-end answered HTTP " + std::to_string(httpStatus);
    return error;
}

} // namespace dc
