#pragma once

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/Input.h"
#include "engine/core/Invokes.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Random.h"
#include "engine/core/Routines.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Tweens.h"
#include "engine/core/UpdateList.h"
#include "engine/core/Wakeups.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dc {

class Animator;
class GameObject;

struct WorldOptions {
    std::filesystem::path dataFolder; // empty: preferences stay in memory
    ClockKind clock = ClockKind::Virtual;
    double clockSpeed = 1;         // Scaled clock: clock seconds per real second
    double virtualStep = 1.0 / 60; // Virtual clock: seconds per frame
    std::uint64_t seed = 0;        // the local random source
    RuntimePlatform platform = RuntimePlatform::Android;
    std::string name; // prefixes console log lines (multi-device tests)
    bool logToConsole = true;
    std::size_t logCaptureLines = 10000;
    std::filesystem::path logFile;
};

// One device: its objects and scenes, clock and frame loop, main-thread
// queue, preferences, log, local random source and per-device singletons.
// Several worlds may live in one process; each is ticked by one thread at a
// time, and World::current() is the world of the calling thread.
class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* current() { return current_; }
    // Makes a world current on this thread for the scope's life.
    class Scope {
    public:
        explicit Scope(World& world);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        World* previous_;
    };

    const WorldOptions& options() const { return options_; }
    SceneManager& scenes() { return scenes_; }
    Time& time() { return time_; }
    PlayerPrefs& prefs() { return prefs_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    Application& application() { return application_; }
    Input& input() { return input_; }
    Tweens& tweens() { return tweens_; }
    Routines& routines() { return routines_; }
    Invokes& invokes() { return invokes_; }
    Clock& clock() { return clock_; }
    Wakeups& wakeups() { return wakeups_; }

    // Thread-safe: `action` runs on the world's thread at the start of the
    // next frame, in the order posted; from another thread it also wakes a
    // loop that sleeps between frames.
    void post(std::function<void()> action);

    // The per-world instance of T, created on first use (with this world
    // current) and destroyed with the world, last created first.
    // Looked up many times a frame (GameManager::Instance()): the look-up is inline, the
    // creation is not.
    template <class T>
    T& singleton() {
        std::size_t slot = SingletonSlot<T>();
        if (slot < singletonSlots_.size() && singletonSlots_[slot]) [[likely]]
            return *static_cast<T*>(singletonSlots_[slot]);
        return CreateSingleton<T>(slot);
    }

    // One frame: clock, keys, Start of new components, posted actions, Update,
    // routines, invokes, tweens, animators, LateUpdate, deferred destroys,
    // a requested scene load.
    void tick();
    // Frames until `seconds` of clock time passed (at least one frame); the
    // last virtual step is shortened to land on the time. Real clocks sleep
    // between frames.
    void advance(double seconds);
    // Jumps to the next due routine wait, invoke, tween end or animator end
    // (one virtual step when nothing is due) and runs that frame. Frames in
    // between are skipped: Update-driven code sees one long frame. Real clocks
    // wait for it. Returns the clock seconds that passed.
    double advanceToNextEvent();
    // Clock seconds until the next due event, or +infinity.
    double nextEventDelay();

    // For a real-clock loop that sleeps while nothing is due. An Update that
    // polls (a countdown's text, a decoder's pictures) asks for the frame it
    // needs, within `seconds` of unscaled clock time; 0 is the next frame.
    void RequestFrameIn(double seconds);
    // Unscaled clock seconds until a frame is needed: 0 while a routine waits
    // for frames or a tween moves, else the next due event or requested frame,
    // or +infinity. Frames that change the picture are the window's to keep.
    double nextFrameDelay();

    // Precise clock readings (Time holds them as floats).
    double scaledNow() const { return scaledNow_; }
    double unscaledNow() const { return unscaledNow_; }

    // Wall-clock time seen by NowTicks: shifted by this (tests move the date)
    // and, on the virtual clock, by the virtual time that passed.
    void ShiftWallClock(std::int64_t nanoseconds) { wallClockShift_ += nanoseconds; }
    std::int64_t wallClockShiftNanos() const;

    // Root objects of the active scene and the persistent ones.
    const std::vector<std::unique_ptr<GameObject>>& sceneRoots() const { return sceneRoots_; }
    const std::vector<std::unique_ptr<GameObject>>& persistentRoots() const { return persistentRoots_; }
    // Visits every object depth-first in drawing order (scene roots, then
    // persistent roots); `visit` returns false to skip an object's children.
    void ForEachObject(const std::function<bool(GameObject&)>& visit) const;

    // Engine internals used by GameObject, Component and Animator.
    void RegisterAnimator(Animator& animator);
    void UnregisterAnimator(Animator& animator);
    // An animator started (true) or stopped playing.
    void AnimatorPlaying(bool playing) { playingAnimators_ += playing ? 1 : -1; }
    void DeliverApplicationPause(bool paused);
    void QueueDestroy(GameObject& object);
    void ComponentActivity(Component& component, bool objectActive);
    // Runs an entry point, logging what it throws.
    template <class Fn>
    void Call(Component& component, const char* entry, Fn&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            ReportException(component, entry, e.what());
        } catch (...) {
            ReportException(component, entry, "unknown exception");
        }
    }

private:
    friend class GameObject;

    // The world of the calling thread; constant-initialised, so read without a wrapper call.
    static inline thread_local World* current_ = nullptr;

    // A process-wide number per singleton type, for a lookup without hashing.
    static std::size_t NextSingletonSlot();
    template <class T>
    static std::size_t SingletonSlot() {
        static const std::size_t slot = NextSingletonSlot();
        return slot;
    }
    struct SingletonBase {
        virtual ~SingletonBase() = default;
    };
    template <class T>
    struct SingletonHolder : SingletonBase {
        T value{};
    };
    template <class T>
    [[gnu::noinline]] T& CreateSingleton(std::size_t slot) {
        Scope scope(*this);
        auto holder = std::make_unique<SingletonHolder<T>>();
        T* instance = &holder->value;
        singletons_.push_back(std::move(holder));
        if (slot >= singletonSlots_.size()) singletonSlots_.resize(slot + 1, nullptr);
        singletonSlots_[slot] = instance;
        return *instance;
    }

    void ReportException(Component& component, const char* entry, const char* what);
    void BeginFrame(double delta);
    void RunPosted();
    void RunStarts();
    template <class List>
    void RunUpdates(List& list, bool late);
    void RunAnimators(double scaledDelta);
    void RunDestroys();
    void DestroyNow(GameObject& object);
    void DisableTree(GameObject& object);
    void FinishTree(GameObject& object);
    void LoadPendingScene();
    void AddActive(Component& component);
    void RemoveActive(Component& component);
    void DestroyEverything();

    WorldOptions options_;
    Log log_;
    Clock clock_;
    Time time_;
    double scaledNow_ = 0;
    double unscaledNow_ = 0;
    double scaledDelta_ = 0; // this frame's, unrounded: tweens and animators land on their ends
    double unscaledDelta_ = 0;
    std::int64_t wallClockShift_ = 0;
    double frameRequestedAt_ = std::numeric_limits<double>::infinity(); // unscaled clock time
    Wakeups wakeups_;
    PlayerPrefs prefs_;
    Random random_;
    Application application_;
    Input input_;
    SceneManager scenes_;
    Routines routines_;
    Invokes invokes_;
    Tweens tweens_;

    std::vector<std::unique_ptr<GameObject>> sceneRoots_;
    std::vector<std::unique_ptr<GameObject>> persistentRoots_;
    UpdateList<&Component::updateIndex_> updaters_;
    UpdateList<&Component::lateUpdateIndex_> lateUpdaters_;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> starting_;
    std::vector<Animator*> animators_; // in the order they woke; nullptr once gone
    bool animatorUnregistered_ = false;
    // At least the number of playing animators (one that never woke may be counted after it is
    // gone): while none plays, frames skip them. Most frames of a match have none.
    int playingAnimators_ = 0;
    std::vector<GameObject*> destroyQueue_;

    std::mutex postMutex_;
    std::atomic<bool> hasPosted_{false}; // spares the lock in frames without posts
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> running_;

    std::vector<std::unique_ptr<SingletonBase>> singletons_;
    std::vector<void*> singletonSlots_;
};

} // namespace dc
