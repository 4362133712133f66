#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dc::server {

// One part of a file: `length` bytes from `offset`.
struct ByteRange {
    uint64_t offset = 0;
    uint64_t length = 0;
    bool operator==(const ByteRange&) const = default;
};

struct RangeRequest {
    enum Kind { WholeFile, Parts, Unsatisfiable } kind = WholeFile;
    std::vector<ByteRange> parts; // ascending, disjoint and not touching (Parts only)
};

// A range can ask for any number of overlapping parts, so they are merged, and an answer of more
// than this many separate parts is the whole file instead.
constexpr size_t maxRangeParts = 8;

// Reads a Range header ("bytes=0-99,200-,-50") against a file of `size` bytes. A header that
// cannot be read is ignored (the whole file), as HTTP asks.
RangeRequest ParseRanges(std::string_view header, uint64_t size);

} // namespace dc::server
