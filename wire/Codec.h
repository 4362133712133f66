#pragma once

#include "wire/Limits.h"
#include "wire/Value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace dc::wire {

using Bytes = std::vector<uint8_t>;

// Every message struct lists its fields once, in a static `Fields(message, codec)`; the same list
// drives the Writer (encoding) and the Reader (decoding), so the two cannot drift apart.
// Integers are little-endian; a text is a u16 length and that many bytes; a list is a u16 count
// and its elements; a value is a tag byte (0 none, 1 int32, 2 text) and its payload.

class Writer {
public:
    void U8(uint8_t value) { out_.push_back(value); }
    void Bool(bool value) { U8(value ? 1 : 0); }
    void U16(uint16_t value);
    void I32(int32_t value);
    void Text(const std::string& text, size_t maxLength);
    void Val(const Value& value);
    void Props(const Properties& properties, size_t maxCount);
    template <class T, class F>
    void List(const std::vector<T>& items, size_t maxCount, F&& each) {
        if (items.size() > maxCount) {
            failed_ = true;
            return;
        }
        U16(static_cast<uint16_t>(items.size()));
        for (const T& item : items)
            each(item);
    }

    bool failed() const { return failed_ || out_.size() > kMaxPacketSize; }
    Bytes take() { return std::move(out_); }

private:
    Bytes out_;
    bool failed_ = false;
};

class Reader {
public:
    explicit Reader(std::span<const uint8_t> in) : in_(in) {}

    void U8(uint8_t& value);
    void Bool(bool& value);
    void U16(uint16_t& value);
    void I32(int32_t& value);
    void Text(std::string& text, size_t maxLength);
    void Val(Value& value);
    void Props(Properties& properties, size_t maxCount);
    template <class T, class F>
    void List(std::vector<T>& items, size_t maxCount, F&& each) {
        uint16_t count = 0;
        U16(count);
        if (count > maxCount)
            Fail("list of " + std::to_string(count) + " exceeds " + std::to_string(maxCount));
        if (!ok()) return;
        items.resize(count);
        for (T& item : items) {
            each(item);
            if (!ok()) return;
        }
    }

    bool ok() const { return error_.empty(); }
    bool atEnd() const { return pos_ == in_.size(); }
    const std::string& error() const { return error_; }
    void Fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
    }

private:
    bool Need(size_t count);

    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    std::string error_;
};

// The outcome of decoding one packet: the message, or why it was rejected.
template <class Variant>
struct Decoded {
    std::optional<Variant> message;
    std::string error;
};

namespace detail {
template <class Variant, size_t I = 0>
bool DecodeAlternative(uint8_t type, Reader& reader, std::optional<Variant>& out) {
    if constexpr (I == std::variant_size_v<Variant>) {
        return false;
    } else {
        using M = std::variant_alternative_t<I, Variant>;
        if (M::kType != type) return DecodeAlternative<Variant, I + 1>(type, reader, out);
        M message;
        M::Fields(message, reader);
        if (reader.ok()) out = std::move(message);
        return true;
    }
}
} // namespace detail

// Encodes one message with the protocol header. Returns an empty buffer when a field is over its
// bound, so an oversized message is refused by the sender rather than by the receiver.
template <class M>
Bytes Encode(const M& message) {
    Writer writer;
    writer.U8(kProtocolVersion);
    writer.U8(M::kType);
    M::Fields(message, writer);
    if (writer.failed()) return {};
    return writer.take();
}

template <class Variant>
Bytes EncodeAny(const Variant& message) {
    return std::visit([](const auto& m) { return Encode(m); }, message);
}

// Decodes one packet into one of the alternatives of Variant. Never reads out of bounds; any
// truncation, over-long field, unknown type, wrong version or trailing byte is an error.
template <class Variant>
Decoded<Variant> Decode(std::span<const uint8_t> packet) {
    Decoded<Variant> result;
    if (packet.size() > kMaxPacketSize) {
        result.error = "packet of " + std::to_string(packet.size()) + " bytes is too large";
        return result;
    }
    Reader reader(packet);
    uint8_t version = 0, type = 0;
    reader.U8(version);
    reader.U8(type);
    if (!reader.ok()) {
        result.error = "packet too short for a header";
        return result;
    }
    if (version != kProtocolVersion) {
        result.error =
            "protocol version " + std::to_string(version) + " is not " + std::to_string(kProtocolVersion);
        return result;
    }
    if (!detail::DecodeAlternative<Variant>(type, reader, result.message)) {
        result.error = "unknown message type " + std::to_string(type);
        return result;
    }
    if (reader.ok() && !reader.atEnd()) reader.Fail("trailing bytes after message");
    if (!reader.ok()) {
        result.message.reset();
        result.error = "message type " + std::to_string(type) + ": " + reader.error();
    }
    return result;
}

} // namespace dc::wire
