#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "sdk/ActionQueue.h"

#include <functional>
#include <memory>

namespace dc {

// Actions that run on the world's main thread, added from any thread. Drained once per
// frame; an action added by a running action runs in the same drain.
class MainThread : public Component {
public:
    // The world's dispatcher, created on first use as the persistent object "MainThread".
    // Only the world's own thread may reach it this way (another thread has no world to look
    // in, and the world's objects are not shared): there it throws std::logic_error. A thread
    // that must hand work back, an advert network's or a download's, is given queue().
    static MainThread& Instance();

    void Execute(std::function<void()> action);
    // Adds the action after `seconds` of game time.
    void Execute(std::function<void()> action, float seconds);

    // The queue itself, taken on the world's thread for other threads: any thread may add to
    // it, also after the world's objects are gone.
    std::shared_ptr<ActionQueue> queue() const { return queue_; }

    // true when the application goes to the background, false when it comes back.
    Event<bool> OnApplicationPauseEvent;

    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

private:
    std::shared_ptr<ActionQueue> queue_ = std::make_shared<ActionQueue>();
};

// Actions run one per frame, and only while the device is online; how server requests that
// must eventually succeed are started and retried.
class NetWork : public Component {
public:
    // Created on first use as the persistent object "NetWork"; the world's thread only, as
    // MainThread::Instance.
    static NetWork& Instance();

    void Execute(std::function<void()> action);
    void Execute(std::function<void()> action, float seconds);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    std::shared_ptr<ActionQueue> queue_ = std::make_shared<ActionQueue>();
};

} // namespace dc
