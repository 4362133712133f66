/*
 * Turns a Range header into sorted, separate parts of a file. ParseRanges splits the header at
 * commas, ParseOne reads each piece against the file size, and the results are then sorted and
 * merged. An unreadable piece discards the whole header, while a piece with nothing to send is
 * only left out.
 */
#include "server/common/ByteRanges.h"

#include <algorithm>
#include <charconv>

namespace dc::server {
namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::optional<uint64_t> Number(std::string_view text) {
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "12x", a sign, an empty text and a number too large for 64
    // bits are all refused.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// One "first-last", "first-" or "-suffix"; nullopt when unreadable, a zero length when it lies
// beyond the end of the file.
std::optional<ByteRange> ParseOne(std::string_view spec, uint64_t size) {
    size_t dash = spec.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::string_view first = Trim(spec.substr(0, dash)), last = Trim(spec.substr(dash + 1));
    if (first.empty()) {
        std::optional<uint64_t> suffix = Number(last);
        if (!suffix) return std::nullopt;
        // A suffix longer than the file means all of it: "-50" gives offset 150 in a file of 200
        // bytes, but offset 0 and length 30 in one of 30.
        uint64_t length = std::min(*suffix, size);
        return ByteRange{size - length, length};
    }
    std::optional<uint64_t> start = Number(first);
    if (!start) return std::nullopt;
    uint64_t end = size; // one past the last byte
    if (!last.empty()) {
        std::optional<uint64_t> lastByte = Number(last);
        if (!lastByte || *lastByte < *start) return std::nullopt;
        end = std::min(*lastByte + 1, size);
    }
    // Not an error but an empty range, which ParseRanges leaves out while keeping the others.
    if (*start >= size) return ByteRange{*start, 0};
    return ByteRange{*start, end - *start};
}

} // namespace

RangeRequest ParseRanges(std::string_view header, uint64_t size) {
    header = Trim(header);
    if (!header.starts_with("bytes=")) return {};
    header.remove_prefix(6);
    std::vector<ByteRange> ranges;
    while (!header.empty()) {
        size_t comma = header.find(',');
        std::string_view spec = Trim(header.substr(0, comma));
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        if (spec.empty()) continue;
        std::optional<ByteRange> range = ParseOne(spec, size);
        if (!range) return {};
        if (range->length > 0) ranges.push_back(*range);
    }
    if (ranges.empty()) return {RangeRequest::Unsatisfiable, {}};
    // Sorted by offset, so one pass that looks only at the last merged part is enough.
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
    std::vector<ByteRange> merged{ranges.front()};
    for (const ByteRange& range : ranges) {
        ByteRange& previous = merged.back();
        uint64_t previousEnd = previous.offset + previous.length;
        // Equality joins parts that merely touch: "0-99,100-199" becomes offset 0, length 200. The
        // first range meets its own copy here and changes nothing.
        if (range.offset <= previousEnd)
            previous.length = std::max(previousEnd, range.offset + range.length) - previous.offset;
        else
            merged.push_back(range);
    }
    // Counted after merging, so many overlapping ranges may still pass as a few parts.
    if (merged.size() > maxRangeParts) return {};
    return {RangeRequest::Parts, std::move(merged)};
}

} // namespace dc::server
