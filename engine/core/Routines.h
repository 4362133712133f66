#pragma once

#include "engine/core/Routine.h"
#include "engine/core/TimerHeap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dc {

class Component;
class World;

enum class RoutineWait : std::uint8_t { None, NextFrame, Scaled, Realtime, Until };

class Routines;

struct RoutineState {
    Routine::Handle root;
    Routine::Handle leaf; // the innermost routine, the one that waits
    Routines* scheduler = nullptr;
    Component* owner = nullptr;
    SlotId id;
    RoutineWait wait = RoutineWait::None;
    std::function<bool()> until;
    bool running = false;
    bool stopRequested = false;
    RoutineState* prevOfOwner = nullptr;
    RoutineState* nextOfOwner = nullptr;
};

// The world's routine scheduler: next-frame and predicate lists, and two
// timer heaps (scaled and unscaled time), so that a frame touches only the
// routines that are due.
class Routines {
public:
    explicit Routines(World& world);
    ~Routines();
    Routines(const Routines&) = delete;
    Routines& operator=(const Routines&) = delete;

    Coroutine Start(Component& owner, Routine routine);
    void Stop(Coroutine coroutine);
    void StopAll(Component& owner);
    bool IsRunning(Coroutine coroutine);
    std::size_t count() const { return states_.size(); }

    // One frame's turn: resumes everything that is due.
    void ResumeDue();
    // Earliest due time on each clock, or +infinity. Asked before every frame a clock jumps to.
    double NextScaledDue() {
        return scaled_.NextDue([this](SlotId id) { return states_.Get(id) != nullptr; });
    }
    double NextRealtimeDue() {
        return realtime_.NextDue([this](SlotId id) { return states_.Get(id) != nullptr; });
    }
    // Whether a routine waits for the next frame or for a condition: those look at every frame.
    bool waitsForFrames() const { return !nextFrame_.empty() || !until_.empty(); }

    // Called by the awaitables.
    void WaitNextFrame(RoutineState& state);
    void WaitSeconds(RoutineState& state, double seconds, bool realtime);
    void WaitUntil(RoutineState& state, std::function<bool()> predicate);

private:
    void Step(RoutineState& state);
    void Free(RoutineState& state);
    void ResumeTimers(TimerHeap& heap, double now);
    void ReportError(RoutineState& state, const std::string& what);

    World& world_;
    SlotMap<RoutineState> states_;
    std::vector<SlotId> nextFrame_;
    std::vector<SlotId> nextFrameNow_;
    std::vector<SlotId> until_;
    std::vector<SlotId> untilNow_;
    TimerHeap scaled_;
    TimerHeap realtime_;
};

} // namespace dc
