#pragma once

// Reading the parameters of a maker request: the JSON body of a POST or the query of a GET.
// Values keep the exact text the client signed (numbers as written, texts unescaped).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dc::maker {

struct Field {
    std::string text;
    bool number = false;
};

class Fields {
public:
    std::vector<std::pair<std::string, Field>> entries;

    const Field* Find(std::string_view key) const;
    // Text of the key, or empty when absent.
    std::string Text(std::string_view key) const;
    bool Has(std::string_view key) const { return Find(key) != nullptr; }
};

// Limits on what a request may carry; larger requests are refused before any work.
inline constexpr size_t kMaxBodyBytes = 16 * 1024;
inline constexpr size_t kMaxFields = 32;
inline constexpr size_t kMaxKeyBytes = 64;
inline constexpr size_t kMaxValueBytes = 512;

// A flat JSON object of texts and numbers. Anything else (nesting, arrays, booleans, null,
// repeated keys, over-long keys or values, a body over the limit) gives nothing.
std::optional<Fields> ParseJsonFields(std::string_view body);

// "a=1&b=2": split at "&" and the first "=", then "%XX" escapes undone (the client escapes
// only what a URL cannot carry; see QueryForWire). "+" stays "+".
std::optional<Fields> ParseQueryFields(std::string_view query);

} // namespace dc::maker
