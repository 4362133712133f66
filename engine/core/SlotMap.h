#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace dc {

// Stable-address storage with generation-checked ids: an id of a removed item
// finds nothing, even after its slot is reused. Items are kept for reuse, so
// steady use allocates nothing.
struct SlotId {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;
    bool valid() const { return index != UINT32_MAX; }
    friend bool operator==(SlotId, SlotId) = default;
};

template <class T>
class SlotMap {
public:
    // A fresh slot; the item is default-reset by the caller.
    SlotId Add() {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<std::uint32_t>(items_.size());
            items_.push_back(std::make_unique<T>());
            generations_.push_back(0);
            live_.push_back(false);
        }
        live_[index] = true;
        return {index, generations_[index]};
    }
    T* Get(SlotId id) {
        if (id.index >= items_.size() || !live_[id.index] || generations_[id.index] != id.generation)
            return nullptr;
        return items_[id.index].get();
    }
    void Remove(SlotId id) {
        if (!Get(id)) return;
        live_[id.index] = false;
        ++generations_[id.index];
        free_.push_back(id.index);
    }
    std::size_t size() const { return items_.size() - free_.size(); }

private:
    std::vector<std::unique_ptr<T>> items_;
    std::vector<std::uint32_t> generations_;
    std::vector<bool> live_;
    std::vector<std::uint32_t> free_;
};

} // namespace dc
