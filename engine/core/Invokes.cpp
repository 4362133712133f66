/*
 * Keeps each delayed call in two places: a slot map holds its state, and a timer heap holds its
 * due time and slot id. Add fills both and links the state into its owner's list, which Cancel and
 * IsInvoking walk. Cancelling leaves the heap entry behind; RunDue skips it because its id no
 * longer finds a state.
 */
#include "engine/core/Invokes.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/OwnerList.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

#include <algorithm>

namespace dc {

void Invokes::Add(Component& owner, std::string_view name, double delay, double repeat,
                  std::function<void()> fn) {
    if (owner.destroyed_ || !fn) return;
    SlotId id = states_.Add();
    InvokeState& state = *states_.Get(id);
    state.owner = &owner;
    state.name.assign(name);
    state.fn = std::move(fn);
    state.repeat = repeat > 0 ? repeat : 0;
    state.id = id;
    LinkToOwner(owner.invokes_, state);
    heap_.Push(world_.scaledNow() + std::max(0.0, delay), id);
}

void Invokes::Remove(InvokeState& state) {
    // Unlinking needs the owner and the links, so it comes before the slot is given up. Clearing
    // fn releases what the closure captured instead of leaving it in a slot kept for reuse.
    UnlinkFromOwner(state.owner->invokes_, state);
    state.fn = nullptr;
    states_.Remove(state.id);
}

void Invokes::Cancel(Component& owner, std::string_view name) {
    for (auto* state = owner.invokes_; state;) {
        // Read first, because Remove takes the state out of the list.
        auto* next = state->nextOfOwner;
        if (state->name == name) Remove(*state);
        state = next;
    }
}

void Invokes::CancelAll(Component& owner) {
    while (owner.invokes_)
        Remove(*owner.invokes_);
}

bool Invokes::IsInvoking(const Component& owner, std::string_view name) const {
    for (auto* state = owner.invokes_; state; state = state->nextOfOwner) {
        if (state->name == name) return true;
    }
    return false;
}

bool Invokes::IsInvoking(const Component& owner) const {
    return owner.invokes_ != nullptr;
}

void Invokes::RunDue() {
    heap_.PopDue(world_.scaledNow(), [this](SlotId id, double due) {
        auto* state = states_.Get(id);
        if (!state) return;
        // The call may cancel itself or add calls; keep what it needs.
        std::function<void()> fn;
        if (state->repeat > 0) {
            fn = state->fn;
            // Counted from the due time, not from now, so late frames don't shift the rhythm: due
            // at 0.5 with repeat 0.25 gives 0.75 even if the frame comes at 0.6.
            heap_.Push(due + state->repeat, id);
        } else {
            fn = std::move(state->fn);
            // Removed before the call runs, so inside it this call no longer counts as pending and
            // the same name can be added afresh.
            Remove(*state);
        }
        try {
            fn();
        } catch (const std::exception& e) {
            world_.log().Error("Exception in an invoked call: " + std::string(e.what()));
        }
    });
}

} // namespace dc
