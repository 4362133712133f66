#include "server/backend/RateLimiter.h"

#include <functional>

namespace dc::server {
namespace {

uint64_t Mix(uint64_t value) {
    value += 0x9e3779b97f4a7c15ull;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
    return value ^ (value >> 31);
}

} // namespace

RateLimiter::RateLimiter(int perMinute)
    : perMinute(perMinute), cells(std::make_unique<std::array<std::atomic<uint32_t>, rows * columns>>()) {}

bool RateLimiter::Allow(std::string_view key, int64_t nowSeconds) {
    if (perMinute <= 0) return true;
    int64_t thisMinute = nowSeconds / 60;
    int64_t seen = minute.load(std::memory_order_relaxed);
    // The first attempt of a new minute clears the table; attempts racing with it may land in
    // the old counts, which only errs towards refusing.
    if (seen != thisMinute && minute.compare_exchange_strong(seen, thisMinute))
        for (std::atomic<uint32_t>& cell : *cells)
            cell.store(0, std::memory_order_relaxed);
    uint64_t hash = std::hash<std::string_view>()(key);
    std::array<std::atomic<uint32_t>*, rows> keyCells;
    uint32_t count = UINT32_MAX;
    for (size_t row = 0; row < rows; ++row) {
        keyCells[row] = &(*cells)[row * columns + Mix(hash + row) % columns];
        count = std::min(count, keyCells[row]->load(std::memory_order_relaxed));
    }
    // Only the cells at the key's count grow (conservative update): keys sharing a cell with a
    // busy one are overcounted far less.
    for (std::atomic<uint32_t>* cell : keyCells) {
        uint32_t expected = count;
        cell->compare_exchange_strong(expected, count + 1, std::memory_order_relaxed);
    }
    return count + 1 <= uint32_t(perMinute);
}

} // namespace dc::server
