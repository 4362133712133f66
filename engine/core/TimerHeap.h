#pragma once

#include "engine/core/SlotMap.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace dc {

// Due times of slot ids, earliest first; ties in the order they were added.
// Stale ids (removed from their SlotMap) are skipped by the caller's check.
class TimerHeap {
public:
    void Push(double due, SlotId id) {
        heap_.push_back({due, seq_++, id});
        std::push_heap(heap_.begin(), heap_.end(), Later);
    }

    // Calls `fire(id)` for each entry due at `now`, in order. Entries pushed
    // during this call wait for the next one, so zero delays cost a frame.
    template <class Fire>
    void PopDue(double now, Fire&& fire) {
        std::uint64_t seqLimit = seq_;
        while (!heap_.empty() && heap_.front().due <= now + kTimeEpsilon) {
            std::pop_heap(heap_.begin(), heap_.end(), Later);
            Entry entry = heap_.back();
            heap_.pop_back();
            if (entry.seq >= seqLimit) {
                deferred_.push_back(entry);
                continue;
            }
            fire(entry.id, entry.due);
        }
        for (auto& entry : deferred_) {
            heap_.push_back(entry);
            std::push_heap(heap_.begin(), heap_.end(), Later);
        }
        deferred_.clear();
    }

    // The earliest due time of a live id, or +infinity; drops stale tops.
    template <class IsLive>
    double NextDue(IsLive&& isLive) {
        while (!heap_.empty() && !isLive(heap_.front().id)) {
            std::pop_heap(heap_.begin(), heap_.end(), Later);
            heap_.pop_back();
        }
        return heap_.empty() ? std::numeric_limits<double>::infinity() : heap_.front().due;
    }

    template <class Visit>
    void ForEachId(Visit&& visit) const {
        for (auto& entry : heap_)
            visit(entry.id);
    }

private:
    struct Entry {
        double due;
        std::uint64_t seq;
        SlotId id;
    };
    static bool Later(const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }

    std::vector<Entry> heap_;
    std::vector<Entry> deferred_;
    std::uint64_t seq_ = 0;
};

} // namespace dc
