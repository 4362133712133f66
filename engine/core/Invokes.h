#pragma once

#include "engine/core/SlotMap.h"
#include "engine/core/TimerHeap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dc {

class Component;
class World;

struct InvokeState {
    Component* owner = nullptr;
    std::string name;
    std::function<void()> fn;
    double repeat = 0; // seconds between calls; 0 for a single call
    SlotId id;
    InvokeState* prevOfOwner = nullptr;
    InvokeState* nextOfOwner = nullptr;
};

// Named delayed calls of components (Invoke / CancelInvoke / IsInvoking), on
// scaled time, in one timer heap for the whole world.
class Invokes {
public:
    explicit Invokes(World& world) : world_(world) {}

    // The name is copied into a reused state: a call in every turn allocates nothing.
    void Add(Component& owner, std::string_view name, double delay, double repeat, std::function<void()> fn);
    void Cancel(Component& owner, std::string_view name);
    void CancelAll(Component& owner);
    bool IsInvoking(const Component& owner, std::string_view name) const;
    bool IsInvoking(const Component& owner) const;
    std::size_t count() const { return states_.size(); }

    // One frame's turn: calls everything that is due.
    void RunDue();
    // Earliest due scaled time, or +infinity. Asked before every frame a clock jumps to.
    double NextDue() {
        return heap_.NextDue([this](SlotId id) { return states_.Get(id) != nullptr; });
    }

private:
    void Remove(InvokeState& state);

    World& world_;
    SlotMap<InvokeState> states_;
    TimerHeap heap_;
};

} // namespace dc
