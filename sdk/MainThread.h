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
    // The first use happens on the main thread.
    static MainThread& Instance();

    void Execute(std::function<void()> action);
    // Adds the action after `seconds` of game time.
    void Execute(std::function<void()> action, float seconds);

    // The queue itself, for threads that may outlive the world's objects.
    std::shared_ptr<ActionQueue> queue() const { return queue_; }

    // true when the application goes to the background, false when it comes back.
    Event<bool> OnApplicationPauseEvent;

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
    static NetWork& Instance();

    void Execute(std::function<void()> action);
    void Execute(std::function<void()> action, float seconds);

    void Update() override;
    void OnDestroy() override;

private:
    std::shared_ptr<ActionQueue> queue_ = std::make_shared<ActionQueue>();
};

} // namespace dc
