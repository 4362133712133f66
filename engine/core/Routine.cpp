#include "engine/core/Routine.h"

#include "engine/core/Routines.h"

#include <stdexcept>

namespace dc {

std::coroutine_handle<>
Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    auto& promise = h.promise();
    if (promise.parent) {
        promise.state->leaf = promise.parent;
        return promise.parent;
    }
    return std::noop_coroutine();
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

Routine::Handle Routine::Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) {
    auto& child = handle_.promise();
    child.state = parent.promise().state;
    child.parent = parent;
    child.state->leaf = handle_;
    return handle_;
}

void Routine::await_resume() {
    if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

namespace {
RoutineState& StateOf(Routine::Handle h) {
    RoutineState* state = h.promise().state;
    if (!state) throw std::logic_error("a routine awaited without being started by StartCoroutine");
    return *state;
}
Routines& SchedulerOf(RoutineState& state) {
    return *state.scheduler;
}
} // namespace

template <bool Realtime>
void TimedWait<Realtime>::await_suspend(Routine::Handle h) const {
    auto& state = StateOf(h);
    SchedulerOf(state).WaitSeconds(state, seconds, Realtime);
}
template struct TimedWait<false>;
template struct TimedWait<true>;

void NextFrame::await_suspend(Routine::Handle h) const {
    auto& state = StateOf(h);
    SchedulerOf(state).WaitNextFrame(state);
}

void Until::await_suspend(Routine::Handle h) {
    auto& state = StateOf(h);
    SchedulerOf(state).WaitUntil(state, std::move(predicate));
}

} // namespace dc
