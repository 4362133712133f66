/*
 * Runs coroutines on behalf of components, one step at a time. Start gives a routine a slot and
 * steps it at once; when it suspends, its awaitable calls one of the Wait methods, which files the
 * slot id in a list or timer heap. ResumeDue, called once a frame, takes the due ids out and steps
 * them again until the root is done, and Free then releases the slot and the frame. Stopping a
 * routine leaves its id where it was filed, so ids are looked up again before use and stale ones
 * are skipped.
 */
#include "engine/core/Routines.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/OwnerList.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace dc {

Routines::Routines(World& world) : world_(world) {}

// The ids are copied before anything is freed, since destroying a frame can run destructors that
// change these lists. Free unlinks each routine from its owner, so owners must still exist here.
Routines::~Routines() {
    // Frames still suspended when the world ends.
    std::vector<SlotId> ids(nextFrame_.begin(), nextFrame_.end());
    ids.insert(ids.end(), until_.begin(), until_.end());
    for (auto* heap : {&scaled_, &realtime_})
        heap->ForEachId([&](SlotId id) { ids.push_back(id); });
    for (auto id : ids) {
        if (auto* state = states_.Get(id)) Free(*state);
    }
}

Coroutine Routines::Start(Component& owner, Routine routine) {
    if (!routine.valid()) return {};
    if (owner.destroyed_ || !owner.gameObject().activeInHierarchy()) {
        world_.log().Warning("Coroutine couldn't be started because the game object '" +
                             owner.gameObject().name + "' is inactive");
        return {};
    }
    SlotId id = states_.Add();
    RoutineState& state = *states_.Get(id);
    // Slots are reused without being reset, so flags and links of the previous routine must be
    // wiped.
    state = RoutineState{};
    state.scheduler = this;
    state.owner = &owner;
    state.id = id;
    // From here on the state owns the coroutine frame, and Free destroys it.
    state.root = state.leaf = routine.Release();
    state.root.promise().state = &state;
    LinkToOwner(owner.routines_, state);
    // May run the routine to its end and free the state, so only the id is used afterwards. The
    // returned handle is then already stale and IsRunning gives false.
    Step(state);
    return Coroutine{id};
}

void Routines::Stop(Coroutine coroutine) {
    if (auto* state = states_.Get(coroutine.id)) Free(*state);
}

void Routines::StopAll(Component& owner) {
    if (!owner.routines_) return;
    // Free unlinks states from the list being walked, so the ids are gathered first.
    std::vector<SlotId> ids;
    for (auto* state = owner.routines_; state; state = state->nextOfOwner)
        ids.push_back(state->id);
    for (auto id : ids) {
        if (auto* state = states_.Get(id)) Free(*state);
    }
}

bool Routines::IsRunning(Coroutine coroutine) {
    auto* state = states_.Get(coroutine.id);
    return state && !state->stopRequested;
}

void Routines::Step(RoutineState& state) {
    // Cleared before resuming, because the awaitable sets the new kind of wait during the resume.
    state.wait = RoutineWait::None;
    state.running = true;
    state.leaf.resume(); // exceptions end up in the promise, never here
    state.running = false;
    // The root decides, not the leaf: a nested routine can end while the outer one still has work
    // to do.
    if (state.root.done()) {
        if (auto error = state.root.promise().error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                ReportError(state, e.what());
            } catch (...) {
                ReportError(state, "unknown exception");
            }
        }
        Free(state);
    } else if (state.stopRequested) {
        Free(state);
    }
}

void Routines::ReportError(RoutineState& state, const std::string& what) {
    world_.log().Error("Exception in a routine of " + state.owner->gameObject().name + ": " + what);
}

void Routines::Free(RoutineState& state) {
    // A coroutine may only be destroyed while suspended. One that stops itself is therefore
    // marked, and Step frees it once resume returns.
    if (state.running) {
        state.stopRequested = true; // freed when it suspends
        return;
    }
    UnlinkFromOwner(state.owner->routines_, state);
    Routine::Handle root = state.root;
    state.root = state.leaf = {};
    // Drops what the predicate captured now, as the slot may sit unused for long.
    state.until = nullptr;
    states_.Remove(state.id);
    // Destroying the frame may run destructors that start or stop routines;
    // the slot is already free by then.
    if (root) root.destroy();
}

void Routines::WaitNextFrame(RoutineState& state) {
    state.wait = RoutineWait::NextFrame;
    nextFrame_.push_back(state.id);
}

void Routines::WaitSeconds(RoutineState& state, double seconds, bool realtime) {
    // A zero or negative wait still gives up the frame, so a loop around it can't run forever
    // within one frame.
    if (seconds <= kTimeEpsilon) return WaitNextFrame(state);
    state.wait = realtime ? RoutineWait::Realtime : RoutineWait::Scaled;
    if (realtime) {
        realtime_.Push(world_.unscaledNow() + seconds, state.id);
    } else {
        scaled_.Push(world_.scaledNow() + seconds, state.id);
    }
}

void Routines::WaitUntil(RoutineState& state, std::function<bool()> predicate) {
    state.wait = RoutineWait::Until;
    state.until = std::move(predicate);
    until_.push_back(state.id);
}

void Routines::ResumeTimers(TimerHeap& heap, double now) {
    heap.PopDue(now, [this](SlotId id, double) {
        if (auto* state = states_.Get(id)) Step(*state);
    });
}

void Routines::ResumeDue() {
    // Routines that wait for the next frame again go into the emptied list, so each wait lasts
    // until the next call.
    nextFrameNow_.swap(nextFrame_);
    for (auto id : nextFrameNow_) {
        auto* state = states_.Get(id);
        if (state && state->wait == RoutineWait::NextFrame) Step(*state);
    }
    nextFrameNow_.clear();
    ResumeTimers(scaled_, world_.scaledNow());
    ResumeTimers(realtime_, world_.unscaledNow());
    // Swapped only now, so a condition first awaited earlier in this call is tested in the same
    // frame; one awaited during the loop below is tested in the next.
    untilNow_.swap(until_);
    for (auto id : untilNow_) {
        auto* state = states_.Get(id);
        if (!state || state->wait != RoutineWait::Until) continue;
        bool ready = false;
        try {
            ready = state->until();
        } catch (const std::exception& e) {
            // An exception from the predicate ends the routine without entering its body. It is
            // logged first because the report needs the owner.
            ReportError(*state, e.what());
            Free(*state);
            continue;
        }
        if (ready) {
            // Cleared before the step, as the routine may set a new predicate while it runs.
            state->until = nullptr;
            Step(*state);
        } else {
            until_.push_back(id);
        }
    }
    untilNow_.clear();
}

} // namespace dc
