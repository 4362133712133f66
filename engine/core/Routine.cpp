#include "engine/core/Routine.h"

#include "engine/core/Routines.h"

#include <array>
#include <new>
#include <stdexcept>

namespace dc {

namespace {

// Ended frames by size in steps of 64 bytes; larger frames go to the allocator. The lists only
// grow to the most frames of a size alive at once.
constexpr std::size_t kFrameStep = 64;
constexpr std::size_t kFrameSizes = 32;

struct FreeFrame {
    FreeFrame* next;
};

// Trivially destructible, so frames freed while the thread exits still find it.
struct FramePool {
    std::array<FreeFrame*, kFrameSizes> free{};
    bool closed = false;
};
thread_local FramePool framePool;

// Hands the pool's frames back when the thread ends; later frames go straight back.
struct FramePoolCloser {
    ~FramePoolCloser() {
        for (FreeFrame*& list : framePool.free)
            while (FreeFrame* frame = list) {
                list = frame->next;
                ::operator delete(frame);
            }
        framePool.closed = true;
    }
};
thread_local FramePoolCloser framePoolCloser;

std::size_t SizeStep(std::size_t size) {
    return (size + kFrameStep - 1) / kFrameStep;
}

} // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t step = SizeStep(size);
    if (step >= kFrameSizes) return ::operator new(size);
    // Names the closer, so that it exists (and closes the pool) on every thread that allocates.
    [[maybe_unused]] static thread_local const FramePoolCloser* closer = &framePoolCloser;
    if (FreeFrame* frame = framePool.free[step]) {
        framePool.free[step] = frame->next;
        return frame;
    }
    return ::operator new(step* kFrameStep);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t step = SizeStep(size);
    if (step >= kFrameSizes || framePool.closed) {
        ::operator delete(frame);
        return;
    }
    framePool.free[step] = new (frame) FreeFrame{framePool.free[step]};
}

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
