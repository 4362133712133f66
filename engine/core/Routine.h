#pragma once

#include "engine/core/SlotMap.h"

#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>

namespace dc {

struct RoutineState;

// A timed routine: a C++20 coroutine started with Component::StartCoroutine.
// It runs at once up to its first co_await, then on the frames its waits end.
// Inside: co_await Wait(s), WaitRealtime(s), NextFrame(), Until(pred), or
// another routine (which runs to its end first; its exception is rethrown).
// Pitfall: a lambda with captures must not itself be the coroutine (its
// captures die with the lambda object); pass what it needs as parameters, or
// make it a member function.
// Pitfall (g++ 12): temporaries inside a co_await expression can be destroyed
// twice, so `co_await Until([p] { ... })` may drop a captured shared_ptr's
// count. Name every awaitable first: `Until ready(pred); co_await ready;`.
class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr; // scheduling state of the started outermost routine
        std::coroutine_handle<promise_type> parent;
        std::exception_ptr error;

        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };

        // A routine starts at every pawn's walk and every turn: its frame comes from a pool of
        // this thread's ended frames rather than from the allocator.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(handle_); }
    // Hands the coroutine to the scheduler.
    Handle Release();

    // Awaiting a nested routine.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent);
    void await_resume();

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle handle_;
};

// Identifies a started routine; stale once it ended or was stopped.
struct Coroutine {
    SlotId id;
    bool valid() const { return id.valid(); }
};

// A wait of `seconds`: it resumes on the first frame whose time is at or
// after now + seconds; zero or less waits one frame. Scaled time for Wait,
// unscaled clock time (timeScale does not apply) for WaitRealtime.
template <bool Realtime>
struct TimedWait {
    explicit TimedWait(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
using Wait = TimedWait<false>;
using WaitRealtime = TimedWait<true>;

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Checked once per frame, from the next frame on; resumes when it is true.
struct Until {
    explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

} // namespace dc
