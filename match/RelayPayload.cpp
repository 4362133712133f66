#include "match/RelayPayload.h"

#include <charconv>
#include <string_view>

namespace dc {

std::vector<int> ParseRelayFields(const RelayContent& content) {
    if (const int* single = std::get_if<int>(&content)) return {*single};
    std::string_view text = std::get<std::string>(content);
    std::vector<int> fields;
    while (true) {
        size_t end = text.find(';');
        std::string_view piece = text.substr(0, end);
        int value = 0;
        auto [stop, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (piece.empty() || error != std::errc() || stop != piece.data() + piece.size()) return {};
        fields.push_back(value);
        if (end == std::string_view::npos) return fields;
        text.remove_prefix(end + 1);
    }
}

} // namespace dc
