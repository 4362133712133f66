/*
 * Turns integers, texts, tagged values and property tables into little-endian bytes and back, with
 * each Reader method mirroring its Writer counterpart. Errors are remembered, not returned: an
 * over-long field sets the Writer's flag, which Encode tests at the end, and after the first
 * Reader failure later reads consume nothing. A field list can thus run to its end before anyone
 * checks for failure.
 */
#include "wire/Codec.h"

#include <cstring>

namespace dc::wire {

namespace {
enum ValueTag : uint8_t { kTagNone = 0, kTagInt = 1, kTagText = 2 };
}

void Writer::U16(uint16_t value) {
    out_.push_back(static_cast<uint8_t>(value));
    out_.push_back(static_cast<uint8_t>(value >> 8));
}

void Writer::I32(int32_t value) {
    // Unsigned, so the shifts bring in zeros: -7 becomes 0xFFFFFFF9 and goes out as F9 FF FF FF.
    auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out_.push_back(static_cast<uint8_t>(bits >> shift));
}

void Writer::Text(const std::string& text, size_t maxLength) {
    // Tested before anything is written. The bound itself must fit in 16 bits, or the cast of the
    // length below would cut it.
    if (text.size() > maxLength) {
        failed_ = true;
        return;
    }
    U16(static_cast<uint16_t>(text.size()));
    out_.insert(out_.end(), text.begin(), text.end());
}

void Writer::Val(const Value& value) {
    if (value.isInt()) {
        U8(kTagInt);
        I32(value.asInt());
    } else if (value.isString()) {
        U8(kTagText);
        Text(value.asString(), kMaxTextLength);
    } else {
        U8(kTagNone);
    }
}

void Writer::Props(const Properties& properties, size_t maxCount) {
    if (properties.size() > maxCount) {
        failed_ = true;
        return;
    }
    U16(static_cast<uint16_t>(properties.size()));
    // Entries go out in the table's own order, which has to ascend by key, since Reader::Props
    // refuses any other.
    for (const auto& [key, value] : properties) {
        Text(key, kMaxNameLength);
        Val(value);
    }
}

bool Reader::Need(size_t count) {
    if (!ok()) return false;
    // pos_ moves only after a successful check, so it never passes the end and the subtraction
    // cannot wrap.
    if (in_.size() - pos_ < count) {
        Fail("truncated at byte " + std::to_string(pos_));
        return false;
    }
    return true;
}

void Reader::U8(uint8_t& value) {
    if (!Need(1)) return;
    value = in_[pos_++];
}

void Reader::Bool(bool& value) {
    uint8_t byte = 0;
    U8(byte);
    // Only 0 and 1 are accepted, which leaves each flag a single encoding.
    if (byte > 1) Fail("boolean byte " + std::to_string(byte));
    value = byte == 1;
}

void Reader::U16(uint16_t& value) {
    if (!Need(2)) return;
    value = static_cast<uint16_t>(in_[pos_] | (in_[pos_ + 1] << 8));
    pos_ += 2;
}

void Reader::I32(int32_t& value) {
    if (!Need(4)) return;
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(in_[pos_ + i]) << (8 * i);
    value = static_cast<int32_t>(bits);
    pos_ += 4;
}

void Reader::Text(std::string& text, size_t maxLength) {
    uint16_t length = 0;
    U16(length);
    // Once Fail has run, Need returns false, so an over-long text is never copied, even if its
    // bytes are present.
    if (length > maxLength)
        Fail("text of " + std::to_string(length) + " bytes exceeds " + std::to_string(maxLength));
    if (!Need(length)) return;
    text.assign(reinterpret_cast<const char*>(in_.data() + pos_), length);
    pos_ += length;
}

void Reader::Val(Value& value) {
    uint8_t tag = kTagNone;
    U8(tag);
    if (!ok()) return;
    switch (tag) {
    case kTagNone:
        value = Value();
        break;
    case kTagInt: {
        int32_t number = 0;
        I32(number);
        value = Value(number);
        break;
    }
    case kTagText: {
        std::string text;
        Text(text, kMaxTextLength);
        value = Value(std::move(text));
        break;
    }
    default:
        Fail("unknown value tag " + std::to_string(tag));
    }
}

// Expects an empty table: the order check compares each key with the last one already held.
void Reader::Props(Properties& properties, size_t maxCount) {
    uint16_t count = 0;
    U16(count);
    if (count > maxCount) Fail("table of " + std::to_string(count) + " exceeds " + std::to_string(maxCount));
    // Keys come in strictly increasing order, so each table has exactly one encoding.
    for (uint16_t i = 0; i < count && ok(); ++i) {
        std::string key;
        Value value;
        Text(key, kMaxNameLength);
        Val(value);
        if (!ok()) return;
        if (!properties.empty() && key <= properties.rbegin()->first) {
            Fail("property keys out of order or repeated");
            return;
        }
        properties.emplace_hint(properties.end(), std::move(key), std::move(value));
    }
}

} // namespace dc::wire
