/*
 * Turns raw request bodies into JSON objects and reads checked fields from them. ParseRequestBody
 * measures nesting on the raw bytes before the parser runs, and the field readers work on the
 * object it returns. Refused input is thrown as InvalidParams.
 */
#include "server/backend/Request.h"

#include "server/backend/ApiError.h"

namespace dc::server {
namespace {

constexpr int maxDepth = 8;

// The JSON library recurses per level; refusing deep nesting first keeps a hostile body harmless.
bool NestedTooDeep(std::string_view body) {
    // Only brackets outside strings count, so {"a":"[[["} has depth 1. Pairs are not matched up: a
    // stray closing bracket can take depth below zero, but the parser rejects such a body at that
    // point.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Eight open levels pass; the ninth is refused.
            if (++depth > maxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

nlohmann::json ParseRequestBody(std::string_view body) {
    if (NestedTooDeep(body)) throw InvalidParams("The request body is nested too deeply.");
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded()) throw InvalidParams("The request body is not valid JSON.");
    if (!parsed.is_object()) throw InvalidParams("The request body must be a JSON object.");
    return parsed;
}

size_t CharacterCount(std::string_view text) {
    size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. "é" is C3 A9: C3 is
    // counted, A9 is not, which makes one character.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

std::optional<std::string> OptionalString(const nlohmann::json& body, const char* name, size_t minLength,
                                          size_t maxLength) {
    auto found = body.find(name);
    // An explicit null counts as absent, so RequireString reports it as required. An empty string
    // is present and fails on its length instead when minLength is 1.
    if (found == body.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw InvalidParams(std::string(name) + " must be a string.");
    const std::string& text = found->get_ref<const std::string&>();
    size_t length = CharacterCount(text);
    if (length < minLength || length > maxLength)
        throw InvalidParams(std::string(name) + " must be " + std::to_string(minLength) + " to " +
                            std::to_string(maxLength) + " characters long.");
    return text;
}

std::string RequireString(const nlohmann::json& body, const char* name, size_t minLength, size_t maxLength) {
    std::optional<std::string> text = OptionalString(body, name, minLength, maxLength);
    if (!text) throw InvalidParams(std::string(name) + " is required.");
    return *text;
}

bool OptionalBool(const nlohmann::json& body, const char* name, bool otherwise) {
    auto found = body.find(name);
    if (found == body.end() || found->is_null()) return otherwise;
    // Numbers and texts such as 1 or "true" are refused, not converted.
    if (!found->is_boolean()) throw InvalidParams(std::string(name) + " must be true or false.");
    return found->get<bool>();
}

} // namespace dc::server
