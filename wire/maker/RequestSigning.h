#pragma once

// The maker's request parameters, their two text forms and the request signature. Client
// and server both use this, so a signature computed on one side verifies on the other.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace dc::maker {

// A parameter value. Numbers are written unquoted in JSON; everything else is text.
using ParamValue = std::variant<std::string, int32_t, float, double>;

// Parameters in insertion order (the order of the request body).
using Params = std::vector<std::pair<std::string, ParamValue>>;

// The general text form of a value: integers in decimal, single precision with at most 7
// significant digits, double precision with at most 15, "." as decimal point.
std::string ValueText(const ParamValue& value);

// Form escaping of the signature: a space becomes "+", bytes outside 0x20..0x7E and the
// 25 reserved characters become "%" and two lowercase hex digits.
std::string UrlEscape(std::string_view text);

// The joined "key=escaped value" text in ascending key order, followed by the "timestamp"
// value once more; "sign" itself never takes part. This is what the debug log shows.
std::string SigningText(const Params& params);

// SHA-1 of SigningText + secret, as 40 lowercase hex digits.
std::string Sign(const Params& params, std::string_view appSecret);

std::string Sha1Hex(std::string_view bytes);

// A JSON string literal (quotes included) with every special character escaped.
std::string JsonQuote(std::string_view text);

// {"key":value,...} in parameter order; numbers unquoted, texts as JSON strings.
std::string ToJson(const Params& params);

// key=value&... in parameter order, values as they are.
std::string ToForm(const Params& params);

// The form text made fit for a URL query: "%", "#", spaces, control bytes, bytes above 0x7E
// and the characters a URL may not hold ("<>\"\\^`{|}") become "%" and two hex digits; "&"
// and "=" stay, so the text keeps its pairs. Ordinary values pass unchanged. The server
// undoes it with PercentDecode.
std::string QueryForWire(std::string_view formText);

// Undoes "%XX" escapes ("+" stays "+"); nothing for a malformed escape.
std::optional<std::string> PercentDecode(std::string_view text);

// Value of the first parameter with this key, or nullptr.
const ParamValue* Find(const Params& params, std::string_view key);

} // namespace dc::maker
