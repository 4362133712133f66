#pragma once

#include <cstddef>
#include <vector>

namespace dc {

class Component;

// Components that get one kind of per-frame call, in the order they were
// enabled. Removal leaves a hole (so a running loop stays valid) until
// Compact at the end of the frame. Each component keeps its position in the
// field `Index` points at.
template <int Component::*Index>
class UpdateList {
public:
    void Add(Component& c) {
        c.*Index = static_cast<int>(items_.size());
        items_.push_back(&c);
    }
    void Remove(Component& c) {
        if (c.*Index < 0) return;
        items_[static_cast<std::size_t>(c.*Index)] = nullptr;
        c.*Index = -1;
        ++holes_;
    }
    std::size_t size() const { return items_.size(); }
    Component* operator[](std::size_t i) const { return items_[i]; }
    void Compact() {
        if (holes_ == 0) return;
        std::erase(items_, nullptr);
        for (std::size_t i = 0; i < items_.size(); ++i)
            items_[i]->*Index = static_cast<int>(i);
        holes_ = 0;
    }

private:
    std::vector<Component*> items_;
    std::size_t holes_ = 0;
};

} // namespace dc
