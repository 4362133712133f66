#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace dc::server {

// Parses a request body: a JSON object nested at most a few levels; else throws InvalidParams.
nlohmann::json ParseRequestBody(std::string_view body);

// Field readers: a missing required field, a wrong JSON type or a text outside
// [minLength, maxLength] (in characters) throws InvalidParams naming the field.
std::string RequireString(const nlohmann::json& body, const char* name, size_t minLength, size_t maxLength);
std::optional<std::string> OptionalString(const nlohmann::json& body, const char* name, size_t minLength,
                                          size_t maxLength);
bool OptionalBool(const nlohmann::json& body, const char* name, bool otherwise);

// Number of Unicode code points of a UTF-8 text (the JSON parser has checked the encoding).
size_t CharacterCount(std::string_view text);

} // namespace dc::server
