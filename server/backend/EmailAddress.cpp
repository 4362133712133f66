/*
 * Judges e-mail addresses by their shape alone and puts them into one lower-case form. The check
 * splits at the single "@", tests the local part byte by byte, then the last domain label, and
 * finally walks the whole domain through IsLabel. Nothing here keeps state or looks anything up.
 */
#include "server/backend/EmailAddress.h"

#include <cctype>

namespace dc::server {
namespace {

bool IsLabel(std::string_view label) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    // Reading the bytes as unsigned char matters: std::isalnum has undefined behaviour for
    // negative values other than EOF.
    for (unsigned char c : label)
        if (!std::isalnum(c) && c != '-') return false;
    return true;
}

} // namespace

bool IsValidEmailAddress(std::string_view address) {
    if (address.size() > 254) return false;
    size_t at = address.find('@');
    if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos) return false;
    std::string_view local = address.substr(0, at);
    std::string_view domain = address.substr(at + 1);
    if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.' ||
        local.find("..") != std::string_view::npos)
        return false;
    for (unsigned char c : local)
        if (c <= ' ' || c >= 0x7F || c == '(' || c == ')' || c == ',' || c == ':' || c == ';' || c == '<' ||
            c == '>' || c == '[' || c == ']' || c == '\\' || c == '"')
            return false;
    size_t lastDot = domain.rfind('.');
    if (lastDot == std::string_view::npos) return false;
    std::string_view topLevel = domain.substr(lastDot + 1);
    // A domain ending in a dot has an empty last label and is refused here.
    if (topLevel.size() < 2) return false;
    for (unsigned char c : topLevel)
        if (!std::isalpha(c)) return false;
    size_t start = 0;
    // Takes one label per turn: "b-c.de" gives "b-c", then "de", after which no dot is left and
    // the address passes. Two dots in a row give an empty label, which IsLabel refuses.
    for (;;) {
        size_t dot = domain.find('.', start);
        if (!IsLabel(domain.substr(start, dot == std::string_view::npos ? dot : dot - start))) return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

std::string NormalizedEmailAddress(std::string_view address) {
    std::string out(address);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace dc::server
