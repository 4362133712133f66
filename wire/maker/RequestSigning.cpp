/*
 * Turns request parameters into the texts needed to sign and send them. Sign builds the sorted,
 * escaped text with SigningText, appends the secret and hashes the whole; ToJson and ToForm write
 * the same parameters in their given order. All of them format numbers through ValueText, so a
 * number reads the same in the signature and in the request. QueryForWire makes a form text fit
 * for a URL, and PercentDecode reverses percent escapes.
 */
#include "wire/maker/RequestSigning.h"

#include <algorithm>
#include <cstdio>
#include <openssl/evp.h>

namespace dc::maker {

namespace {

// Lowercase digits affect the signature: '/' is signed as %2f, and %2F would hash differently.
constexpr char kHex[] = "0123456789abcdef";

void AppendEscaped(std::string& out, unsigned char byte) {
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}
// Printable characters that UrlEscape escapes; others, such as - . _ ~ * ( ), pass unchanged.
constexpr std::string_view kReserved = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";

std::string GeneralForm(double value, int digits) {
    char buffer[40];
    // Rounds to the given number of significant digits and drops trailing zeros: with 7 digits,
    // 0.5 gives 0.5 and 12345678 gives 1.234568e+07.
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    return buffer;
}

} // namespace

std::string ValueText(const ParamValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, int32_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<T, float>) {
                // A float is widened to double here; 15 digits would expose its rounding, turning
                // 0.1 into 0.100000001490116.
                return GeneralForm(v, 7);
            } else {
                return GeneralForm(v, 15);
            }
        },
        value);
}

std::string UrlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // char may be signed; unsigned bytes keep the range tests and the kHex index correct for
        // values above 0x7F.
        auto byte = static_cast<unsigned char>(c);
        if (byte == ' ') {
            out += '+';
        } else if (byte < 0x20 || byte > 0x7E || kReserved.find(c) != std::string_view::npos) {
            AppendEscaped(out, byte);
        } else {
            out += c;
        }
    }
    return out;
}

// For b=2, a="x y" and timestamp=5 the result is a=x+y&b=2&timestamp=55: sorted pairs, then the
// timestamp value once more.
std::string SigningText(const Params& params) {
    std::vector<const std::pair<std::string, ParamValue>*> sorted;
    for (const auto& entry : params) {
        // A signature cannot cover itself; skipping it lets the same text be rebuilt from signed
        // parameters.
        if (entry.first != "sign") sorted.push_back(&entry);
    }
    // Keys compare byte by byte, and repeated keys keep their given order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->first < b->first; });
    std::string text;
    for (const auto* entry : sorted) {
        if (!text.empty()) text += '&';
        text += entry->first;
        text += '=';
        text += UrlEscape(ValueText(entry->second));
    }
    // Added without separator or escaping; with repeated timestamps, the first one given is used.
    if (const ParamValue* timestamp = Find(params, "timestamp")) text += ValueText(*timestamp);
    return text;
}

std::string Sign(const Params& params, std::string_view appSecret) {
    std::string input = SigningText(params);
    input += appSecret;
    return Sha1Hex(input);
}

std::string Sha1Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // SHA-1 gives 20 bytes, hence 40 hex characters.
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    return hex;
}

std::string JsonQuote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string ToJson(const Params& params) {
    std::string out = "{";
    for (const auto& [key, value] : params) {
        // The opening brace is already there, so a size above 1 means an entry came before.
        if (out.size() > 1) out += ',';
        out += JsonQuote(key);
        out += ':';
        out += std::holds_alternative<std::string>(value) ? JsonQuote(std::get<std::string>(value))
                                                          : ValueText(value);
    }
    out += '}';
    return out;
}

std::string ToForm(const Params& params) {
    std::string out;
    for (const auto& [key, value] : params) {
        if (!out.empty()) out += '&';
        // Keys and values go in unescaped.
        out += key;
        out += '=';
        out += ValueText(value);
    }
    return out;
}

std::string QueryForWire(std::string_view formText) {
    std::string out;
    for (char c : formText) {
        auto byte = static_cast<unsigned char>(c);
        // Leaves & = and + alone to keep the form's structure. A space becomes %20, and an
        // existing %20 becomes %2520.
        if (byte <= 0x20 || byte > 0x7E ||
            std::string_view("%#<>\"\\^`{|}").find(c) != std::string_view::npos) {
            AppendEscaped(out, byte);
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> PercentDecode(std::string_view text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must exist: "%4" fails, "%41" gives 'A' (4 * 16 + 1 = 65).
        if (i + 2 >= text.size()) return std::nullopt;
        int high = digit(text[i + 1]);
        int low = digit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        // Skips the digits, so decoded output is not decoded again: %2541 gives %41.
        i += 2;
    }
    return out;
}

// Returns the first match, or null if there is none; the pointer refers into params and lasts only
// as long as that entry.
const ParamValue* Find(const Params& params, std::string_view key) {
    for (const auto& [name, value] : params) {
        if (name == key) return &value;
    }
    return nullptr;
}

} // namespace dc::maker
