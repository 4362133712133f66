/*
 * Reads the parameters of a request into a flat list of names and texts, either from a JSON object
 * or from a query string. Both parsers refuse an oversized input first and then pass each pair
 * through Admissible before storing it, so the same limits hold for both. One bad pair makes the
 * whole input give nothing.
 */
#include "server/maker/MakerParams.h"

#include "wire/maker/RequestSigning.h"

#include <nlohmann/json.hpp>

namespace dc::maker {

// Scans the entries in order. The pointer leads into entries and may dangle once another entry is
// added.
const Field* Fields::Find(std::string_view key) const {
    for (const auto& [name, field] : entries) {
        if (name == key) return &field;
    }
    return nullptr;
}

std::string Fields::Text(std::string_view key) const {
    const Field* field = Find(key);
    return field ? field->text : std::string();
}

namespace {

// Runs before the pair is stored, so with a limit of 32 fields the 32nd is still accepted and the
// 33rd refused. Lengths are counted in bytes. An empty value is allowed, an empty key is not.
bool Admissible(const Fields& fields, std::string_view key, std::string_view value) {
    return fields.entries.size() < kMaxFields && !key.empty() && key.size() <= kMaxKeyBytes &&
           value.size() <= kMaxValueBytes && !fields.Has(key);
}

// Reads one flat object through the SAX interface, which hands over the exact text of
// floating-point numbers; integers have only one decimal text, so their value suffices.
class FlatObjectReader : public nlohmann::json_sax<nlohmann::json> {
public:
    Fields fields;
    bool ok = true;

    // Returning false from a callback stops the parser at once.
    bool null() override { return ok = false; }
    bool boolean(bool) override { return ok = false; }
    bool number_integer(number_integer_t value) override { return Add(std::to_string(value), true); }
    bool number_unsigned(number_unsigned_t value) override { return Add(std::to_string(value), true); }
    // Passes on the text and not the parsed number, so 1.50 stays "1.50"; writing the number out
    // again could change the text that was signed.
    bool number_float(number_float_t, const string_t& text) override { return Add(text, true); }
    bool string(string_t& value) override { return Add(value, false); }
    bool binary(binary_t&) override { return ok = false; }
    bool start_object(std::size_t) override {
        // The outer object brings the depth to 1. In {"a":{}} the inner one brings it to 2 and is
        // refused.
        if (++depth_ > 1) ok = false;
        return ok;
    }
    // Remembered until the value arrives in the next callback, where Add joins the two.
    bool key(string_t& name) override {
        key_ = name;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override { return ok = false; }
    bool end_array() override { return ok = false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return ok = false;
    }

private:
    bool Add(const std::string& text, bool number) {
        // A depth of 0 means a bare value such as 5 with no object around it.
        if (depth_ != 1 || !Admissible(fields, key_, text)) return ok = false;
        fields.entries.emplace_back(key_, Field{text, number});
        return true;
    }

    int depth_ = 0;
    std::string key_;
};

} // namespace

std::optional<Fields> ParseJsonFields(std::string_view body) {
    if (body.size() > kMaxBodyBytes) return std::nullopt;
    FlatObjectReader reader;
    // Strict mode also refuses text left over after the object ends.
    bool parsed = nlohmann::json::sax_parse(body, &reader, nlohmann::json::input_format_t::json,
                                            /*strict=*/true);
    if (!parsed || !reader.ok) return std::nullopt;
    return std::move(reader.fields);
}

std::optional<Fields> ParseQueryFields(std::string_view query) {
    if (query.size() > kMaxBodyBytes) return std::nullopt;
    Fields fields;
    while (!query.empty()) {
        size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        // A trailing "&" leaves an empty rest and ends the loop, so "a=1&" is accepted. In
        // "a=1&&b=2" the empty pair has no "=" and the query is refused.
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        size_t equals = pair.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        // Decoding comes after the split, so an escaped separator stays part of the value:
        // "a=x%26y" gives "x&y".
        auto key = PercentDecode(pair.substr(0, equals));
        auto value = PercentDecode(pair.substr(equals + 1));
        if (!key || !value || !Admissible(fields, *key, *value)) return std::nullopt;
        fields.entries.emplace_back(std::move(*key), Field{std::move(*value), false});
    }
    return fields;
}

} // namespace dc::maker
