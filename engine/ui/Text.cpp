#include "engine/ui/Text.h"

#include <array>

namespace dc {

namespace {

// The length of the rich-text tag at the start of `text`, or 0 when it does not start with one.
std::size_t TagLength(std::string_view text) {
    static constexpr std::array<std::string_view, 4> kNames = {"b", "i", "size", "color"};
    const std::size_t end = text.find('>');
    if (text.empty() || text[0] != '<' || end == std::string_view::npos) return 0;
    std::string_view inside = text.substr(1, end - 1);
    const bool closing = !inside.empty() && inside[0] == '/';
    if (closing) inside.remove_prefix(1);
    const std::string_view name = inside.substr(0, inside.find('='));
    for (std::string_view known : kNames) {
        if (name != known) continue;
        // Only an opening size or color carries a value, and must.
        const bool valued = !closing && (known == "size" || known == "color");
        const bool hasValue = inside.size() > name.size() + 1;
        if (valued ? hasValue : inside.size() == name.size()) return end + 1;
    }
    return 0;
}

} // namespace

std::string WithoutMarkup(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t tag = TagLength(text.substr(i))) {
            i += tag;
            continue;
        }
        plain += text[i++];
    }
    return plain;
}

} // namespace dc
