#include "matchscreen/SeatOrder.h"

#include <algorithm>
#include <cstring>

namespace dc {

namespace {

// Punctuation and symbols in their collation order; they all sort before digits.
constexpr std::string_view kSymbolOrder = " _-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$";

// Primary weight: the letter ignoring case, digits and symbols in their groups.
int PrimaryWeight(unsigned char c) {
    if (c >= '0' && c <= '9') return 100 + (c - '0');
    if (c >= 'a' && c <= 'z') return 200 + (c - 'a');
    if (c >= 'A' && c <= 'Z') return 200 + (c - 'A');
    const size_t symbol = kSymbolOrder.find(static_cast<char>(c));
    if (symbol != std::string_view::npos) return 10 + static_cast<int>(symbol);
    if (c < 0x20 || c == 0x7f) return 0;
    return 300 + c; // bytes of non-ASCII text: after the letters, by code
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

int CompareCultureAware(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const int d = PrimaryWeight(a[i]) - PrimaryWeight(b[i]);
        if (d != 0) return Sign(d);
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // Same letters: the first case difference decides, lower case first.
    for (size_t i = 0; i < common; ++i) {
        if (a[i] == b[i]) continue;
        const bool aLower = a[i] >= 'a' && a[i] <= 'z';
        const bool bLower = b[i] >= 'a' && b[i] <= 'z';
        if (aLower != bLower) return aLower ? -1 : 1;
        return Sign(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
    }
    return 0;
}

int SlotOfVisitedSeat(int k, int seatCount, bool secondPlayerOnDiagonal) {
    if (seatCount == 2 && secondPlayerOnDiagonal && k == 1) return 2;
    return k;
}

std::vector<int> HiddenSlots(int seatCount, bool secondPlayerOnDiagonal) {
    if (seatCount != 2) return {};
    return secondPlayerOnDiagonal ? std::vector<int>{1, 3} : std::vector<int>{2, 3};
}

} // namespace dc
