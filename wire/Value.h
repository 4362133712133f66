#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace dc::wire {

// A room property or event content: nothing, an integer or a text.
struct Value {
    std::variant<std::monostate, int32_t, std::string> data;

    Value() = default;
    Value(int32_t number) : data(number) {}
    Value(std::string text) : data(std::move(text)) {}
    Value(const char* text) : data(std::string(text)) {}

    bool isNone() const { return std::holds_alternative<std::monostate>(data); }
    bool isInt() const { return std::holds_alternative<int32_t>(data); }
    bool isString() const { return std::holds_alternative<std::string>(data); }
    int32_t asInt() const { return std::get<int32_t>(data); }
    const std::string& asString() const { return std::get<std::string>(data); }

    bool operator==(const Value&) const = default;
};

// Custom properties by key; a None value in an update removes the key.
using Properties = std::map<std::string, Value>;

} // namespace dc::wire
