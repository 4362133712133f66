/*
 * Runs a world frame by frame and takes its objects from Awake to destruction. tick makes the
 * world current on the thread, moves the clocks, then goes through starts, posted actions,
 * updates, timers, destroys and a scene load in a fixed order. Callbacks may change the queues and
 * lists being walked, so loops go by index, swap a queue out first or leave null entries to sweep
 * later. ComponentActivity moves components in and out of the update lists, and DestroyNow
 * disables a subtree, finishes it, then frees it. nextEventDelay reads the same queues to tell how
 * long nothing is due.
 */
#include "engine/core/World.h"

#include "engine/core/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <algorithm>
#include <cmath>
#include <cxxabi.h>
#include <limits>
#include <thread>

namespace dc {

namespace {

std::string TypeName(const Component& component) {
    int status = 0;
    const char* mangled = typeid(component).name();
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. If it fails, the
    // mangled name is returned instead.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? name.get() : mangled;
}
} // namespace

// Keeping the previous world lets scopes nest: when one world's code enters another, leaving
// restores the outer one.
World::Scope::Scope(World& world) : previous_(current_) {
    current_ = &world;
}
World::Scope::~Scope() {
    current_ = previous_;
}

// Members are built in the order the header declares them, so options_ and log_ exist before the
// members here that read them.
World::World(WorldOptions options)
    : options_(std::move(options)), clock_(options_.clock, options_.clockSpeed, options_.virtualStep),
      prefs_(options_.dataFolder, log_), random_(options_.seed),
      application_(*this, options_.dataFolder.string(), options_.platform), routines_(*this), invokes_(*this),
      tweens_(log_) {
    log_.SetConsole(options_.logToConsole);
    log_.SetCapture(options_.logCaptureLines);
    if (!options_.name.empty()) log_.SetPrefix("[" + options_.name + "] ");
    if (!options_.logFile.empty() && !log_.SetFile(options_.logFile)) {
        log_.Warning("cannot open the log file " + options_.logFile.string());
    }
}

World::~World() {
    {
        // OnDestroy handlers and singleton destructors below still find this world through
        // World::current().
        Scope scope(*this);
        DestroyEverything();
        // Popped one by one to guarantee newest first, so a singleton can still use those created
        // before it.
        while (!singletons_.empty())
            singletons_.pop_back();
        singletonSlots_.clear();
        // Saved last, to include preferences changed by OnDestroy or by a singleton's destructor.
        if (prefs_.dirty()) prefs_.Save();
    }
    // The scope may have restored this same world as the current one, which would leave a dangling
    // pointer.
    if (current_ == this) current_ = nullptr;
}

// Marks every root before the first callback runs, so OnDestroy code sees the other objects as
// going too. The inner loop takes the last root afresh each time because OnDestroy may add roots.
void World::DestroyEverything() {
    for (auto& root : sceneRoots_)
        root->MarkDestroyPending();
    for (auto& root : persistentRoots_)
        root->MarkDestroyPending();
    for (auto* roots : {&sceneRoots_, &persistentRoots_}) {
        while (!roots->empty()) {
            GameObject& root = *roots->back();
            root.MarkDestroyPending(); // objects made by OnDestroy
            DestroyNow(root);
        }
    }
    destroyQueue_.clear();
}

void World::post(std::function<void()> action) {
    {
        std::lock_guard lock(postMutex_);
        posted_.push_back(std::move(action));
        // Set under the mutex together with the push, so RunPosted cannot clear the flag for an
        // action it did not take.
        hasPosted_.store(true, std::memory_order_release);
    }
    // When this world is current the caller is on its own thread, so no sleeping loop needs
    // waking.
    if (current_ != this) wakeups_.Wake();
}

std::size_t World::NextSingletonSlot() {
    // Atomic because worlds on different threads may each meet a new singleton type at the same
    // moment.
    static std::atomic<std::size_t> next{0};
    return next++;
}

std::int64_t World::wallClockShiftNanos() const {
    std::int64_t shift = wallClockShift_;
    // The virtual clock moves the wall clock too: after 1.5 unscaled seconds this adds
    // 1,500,000,000 ns.
    if (clock_.isVirtual()) shift += static_cast<std::int64_t>(std::llround(unscaledNow_ * 1e9));
    return shift;
}

void World::ForEachObject(const std::function<bool(GameObject&)>& visit) const {
    std::function<void(GameObject&)> walk = [&](GameObject& object) {
        if (!visit(object)) return;
        // The size is read again on each pass, so children appended by `visit` are reached as
        // well.
        for (std::size_t i = 0; i < object.children_.size(); ++i)
            walk(*object.children_[i]);
    };
    for (auto* roots : {&sceneRoots_, &persistentRoots_}) {
        for (std::size_t i = 0; i < roots->size(); ++i)
            walk(*(*roots)[i]);
    }
}

// ---- the frame loop ----

void World::tick() {
    Scope scope(*this);
    BeginFrame(clock_.NextDelta());
    input_.BeginFrame();
    tweens_.BeginFrame();
    RunStarts();
    // After the starts, as if the queue were drained by a component's Update:
    // objects its actions create start in the next frame.
    RunPosted();
    RunUpdates(updaters_, false);
    routines_.ResumeDue();
    invokes_.RunDue();
    tweens_.Update(scaledDelta_, unscaledDelta_);
    RunAnimators(scaledDelta_);
    RunUpdates(lateUpdaters_, true);
    // Destroys wait until the update passes are over, so components reached earlier in the frame
    // stay valid. The scene load follows, once the old scene's queued destroys are done.
    RunDestroys();
    LoadPendingScene();
    updaters_.Compact();
    lateUpdaters_.Compact();
}

// A negative timeScale counts as 0, so scaled time never runs backwards. With delta 0.02 and
// timeScale 0.5, unscaled time gains 0.02 and scaled time 0.01. Sums are kept as doubles; the
// floats in time_ are copies, so rounding does not build up.
void World::BeginFrame(double delta) {
    double scaledDelta = delta * std::max(0.0f, time_.timeScale);
    unscaledDelta_ = delta;
    scaledDelta_ = scaledDelta;
    unscaledNow_ += delta;
    scaledNow_ += scaledDelta;
    time_.unscaledDeltaTime = static_cast<float>(delta);
    time_.deltaTime = static_cast<float>(scaledDelta);
    time_.unscaledTime = static_cast<float>(unscaledNow_);
    time_.time = static_cast<float>(scaledNow_);
    ++time_.frameCount;
    // This frame answers the request, so it is cleared before Update runs and can ask for another.
    if (frameRequestedAt_ <= unscaledNow_ + kTimeEpsilon)
        frameRequestedAt_ = std::numeric_limits<double>::infinity();
}

void World::RunPosted() {
    if (!hasPosted_.load(std::memory_order_acquire)) return;
    {
        std::lock_guard lock(postMutex_);
        // Swapping lets the actions run without the lock: they may call post themselves, and what
        // they post runs in the next frame.
        running_.swap(posted_);
        hasPosted_.store(false, std::memory_order_relaxed);
    }
    for (auto& action : running_) {
        try {
            action();
        } catch (const std::exception& e) {
            log_.Error("Exception in a posted action: " + std::string(e.what()));
        }
    }
    running_.clear();
}

void World::RunStarts() {
    // Start may enable further components; these go to the emptied pendingStart_ and wait for the
    // next frame.
    starting_.swap(pendingStart_);
    for (Component* component : starting_) {
        component->startQueued_ = false;
        if (component->started_ || !component->enabledNow_) continue; // queued again when enabled
        // Set before the call, so a Start that throws is not run again.
        component->started_ = true;
        Call(*component, "Start", [component] { component->Start(); });
    }
    starting_.clear();
}

template <class List>
void World::RunUpdates(List& list, bool late) {
    // Components enabled during this loop wait for the next frame.
    std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = list[i];
        // Slots can be null after a removal, and a component whose Start has not run yet gets no
        // update.
        if (!c || !c->started_ || c->gameObject_->destroyPending_) continue;
        if (late) {
            Call(*c, "LateUpdate", [c] { c->LateUpdate(); });
            if (c->noLateUpdate_) list.Remove(*c);
        } else {
            Call(*c, "Update", [c] { c->Update(); });
            // Checked after the call, so a component that sets the flag during Update is dropped
            // here, and AddActive won't add it again.
            if (c->noUpdate_) list.Remove(*c);
        }
    }
}

void World::RunAnimators(double scaledDelta) {
    std::size_t count = playingAnimators_ > 0 ? animators_.size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        Animator* animator = animators_[i];
        if (animator && animator->isPlaying())
            Call(*animator, "Animator", [&] { animator->Advance(scaledDelta); });
    }
    // UnregisterAnimator only nulls entries, which keeps the indexes of the loop above valid; the
    // gaps are removed once it has ended.
    if (animatorUnregistered_) std::erase(animators_, nullptr);
    animatorUnregistered_ = false;
}

void World::RunDestroys() {
    // The size is checked on each pass, so objects queued by an OnDestroy go in this same pass.
    for (std::size_t i = 0; i < destroyQueue_.size(); ++i) {
        GameObject* object = destroyQueue_[i];
        if (!object) continue; // went with an ancestor
        // A child of an object that is going too dies with it.
        if (object->parent_ && object->parent_->destroyPending_) continue;
        DestroyNow(*object);
    }
    destroyQueue_.clear();
}

// Scaled due times are converted to unscaled seconds: a wait due at 12 with scaled time at 10 and
// timeScale 0.5 is 4 seconds away. At scale 0 scaled waits are left out, as they cannot come due.
// Overdue events give 0.
double World::nextEventDelay() {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    if (hasPosted_.load(std::memory_order_acquire)) return 0;
    if (!pendingStart_.empty() || !destroyQueue_.empty() || scenes_.pending_) return 0;
    double scale = std::max(0.0f, time_.timeScale);
    double next = kNever;
    if (scale > 0) {
        next = std::min(next, (routines_.NextScaledDue() - scaledNow_) / scale);
        next = std::min(next, (invokes_.NextDue() - scaledNow_) / scale);
        if (playingAnimators_ > 0)
            for (Animator* animator : animators_)
                if (animator && animator->isPlaying()) next = std::min(next, animator->remaining() / scale);
    }
    next = std::min(next, routines_.NextRealtimeDue() - unscaledNow_);
    next = std::min(next, tweens_.NextEnd(scale));
    return std::max(0.0, next);
}

void World::RequestFrameIn(double seconds) {
    // The earliest request wins; a later one cannot postpone it.
    frameRequestedAt_ = std::min(frameRequestedAt_, unscaledNow_ + std::max(0.0, seconds));
}

double World::nextFrameDelay() {
    if (routines_.waitsForFrames() || tweens_.anyMoving(std::max(0.0f, time_.timeScale))) return 0;
    return std::min(nextEventDelay(), std::max(0.0, frameRequestedAt_ - unscaledNow_));
}

void World::advance(double seconds) {
    if (seconds <= 0) return tick();
    double target = unscaledNow_ + seconds;
    // The epsilon keeps a rounding remainder from costing an extra, tiny frame.
    while (unscaledNow_ + kTimeEpsilon < target) {
        if (clock_.isVirtual()) {
            // With a step of 1/60, advancing 0.04 s takes three ticks: two full steps and one of
            // about 0.0067 s.
            clock_.SetNextDelta(std::min(clock_.virtualStep(), target - unscaledNow_));
            tick();
            continue;
        }
        tick();
        double left = clock_.RealSecondsFor(target - unscaledNow_);
        // Sleeps at most 1/120 s at a time, so frames keep running during a long wait.
        if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, 1.0 / 120)));
    }
}

double World::advanceToNextEvent() {
    double delay = nextEventDelay();
    if (!std::isfinite(delay)) delay = clock_.virtualStep();
    double before = unscaledNow_;
    if (clock_.isVirtual()) {
        clock_.SetNextDelta(delay);
        tick();
    } else {
        advance(delay);
    }
    // Measured rather than returning `delay`, since frames on a real clock may overshoot it.
    return unscaledNow_ - before;
}

// ---- lifecycle ----

void World::ReportException(Component& component, const char* entry, const char* what) {
    log_.Error("Exception in " + TypeName(component) + "." + entry + " on " + component.gameObject().path() +
               ": " + what);
}

void World::AddActive(Component& component) {
    if (!component.noUpdate_) updaters_.Add(component);
    if (!component.noLateUpdate_) lateUpdaters_.Add(component);
}

void World::RemoveActive(Component& component) {
    updaters_.Remove(component);
    lateUpdaters_.Remove(component);
}

// Brings a component in line with its object's state and its own enabled flag. Awake runs once, on
// the first activation, even for a disabled component; then come OnEnable and a queued Start. Each
// flag is set before its callback, so a nested call from inside the callback does not repeat the
// step.
void World::ComponentActivity(Component& c, bool objectActive) {
    if (c.destroyed_) return;
    if (objectActive && !c.awoken_) {
        c.awoken_ = true;
        Call(c, "Awake", [&c] { c.Awake(); });
        // Awake may have changed the object's state.
        objectActive = c.gameObject_->activeInHierarchy();
    }
    bool enable = objectActive && c.enabled_ && !c.destroyed_;
    if (enable && !c.enabledNow_) {
        c.enabledNow_ = true;
        AddActive(c);
        // startQueued_ keeps a component toggled several times before its Start from being queued
        // twice.
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            pendingStart_.push_back(&c);
        }
        Call(c, "OnEnable", [&c] { c.OnEnable(); });
    } else if (!enable && c.enabledNow_) {
        c.enabledNow_ = false;
        RemoveActive(c);
        Call(c, "OnDisable", [&c] { c.OnDisable(); });
    }
    // Deactivating the object stops its routines, even a disabled component's.
    if (!objectActive && c.routines_) routines_.StopAll(c);
}

void World::QueueDestroy(GameObject& object) {
    // Lets FinishTree skip searching the queue for objects that were never in it.
    object.queuedForDestroy_ = true;
    destroyQueue_.push_back(&object);
}

// Runs over the whole subtree before FinishTree, so every OnDisable comes before the first
// OnDestroy.
void World::DisableTree(GameObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (!c.enabledNow_) continue;
        c.enabledNow_ = false;
        RemoveActive(c);
        Call(c, "OnDisable", [&c] { c.OnDisable(); });
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i)
        DisableTree(*object.children_[i]);
}

void World::FinishTree(GameObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (c.destroyed_) continue;
        c.destroyed_ = true;
        // A component that never awoke gets no OnDestroy.
        if (c.awoken_) Call(c, "OnDestroy", [&c] { c.OnDestroy(); });
        // Stopped after OnDestroy, so routines and invokes it started go too.
        routines_.StopAll(c);
        invokes_.CancelAll(c);
        if (c.startQueued_) {
            // The queue holds raw pointers, so an entry left behind would outlive its component.
            std::erase(pendingStart_, &c);
            c.startQueued_ = false;
        }
    }
    tweens_.KillOwnedBy(object);
    // Nulled instead of erased, because RunDestroys may be walking this queue by index.
    if (object.queuedForDestroy_)
        std::replace(destroyQueue_.begin(), destroyQueue_.end(), &object, (GameObject*)nullptr);
    for (std::size_t i = 0; i < object.children_.size(); ++i)
        FinishTree(*object.children_[i]);
}

void World::DestroyNow(GameObject& object) {
    DisableTree(object);
    FinishTree(object);
    // Looked up only after the callbacks, which may have changed the sibling list.
    auto& siblings = object.siblings();
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == &object) {
            // Taken out of the list before it is freed, so destructors don't run in the middle of
            // the erase.
            std::unique_ptr<GameObject> owned = std::move(*it);
            siblings.erase(it);
            return; // `owned` frees the object and its subtree
        }
    }
}

void World::LoadPendingScene() {
    if (!scenes_.pending_) return;
    std::string name = std::move(*scenes_.pending_);
    // Cleared first, so a load requested while this one runs is kept for the next frame.
    scenes_.pending_.reset();
    auto it = scenes_.scenes_.find(name);
    if (it == scenes_.scenes_.end()) {
        log_.Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
        // An unknown name leaves the old scene running.
        return;
    }
    for (auto& root : sceneRoots_)
        root->MarkDestroyPending();
    while (!sceneRoots_.empty()) {
        GameObject& root = *sceneRoots_.back();
        root.MarkDestroyPending(); // objects made by OnDestroy
        DestroyNow(root);
    }
    // Destroys requested by OnDestroy of the old scene.
    RunDestroys();
    scenes_.active_ = name;
    // A copy, so the builder stays intact if its scene entry changes while it runs.
    auto build = it->second;
    try {
        build(*this);
    } catch (const std::exception& e) {
        // Objects built before the exception stay, and sceneLoaded is still invoked.
        log_.Error("Exception while building scene '" + name + "': " + e.what());
    }
    scenes_.sceneLoaded.Invoke(name);
}

void World::RegisterAnimator(Animator& animator) {
    animators_.push_back(&animator);
}

void World::UnregisterAnimator(Animator& animator) {
    for (auto& entry : animators_) {
        if (entry == &animator) entry = nullptr;
    }
    animatorUnregistered_ = true;
}

void World::DeliverApplicationPause(bool paused) {
    Scope scope(*this);
    std::vector<Component*> targets;
    // Targets are gathered before any is called, because a callback may change the tree during the
    // walk. Inactive objects are skipped with their children.
    ForEachObject([&](GameObject& object) {
        if (!object.activeSelf()) return false;
        for (auto& c : object.components_) {
            if (c->enabledNow_) targets.push_back(c.get());
        }
        return true;
    });
    for (Component* c : targets) {
        // Checked again, as an earlier callback may have disabled this component.
        if (c->enabledNow_) Call(*c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    }
}

} // namespace dc
