#pragma once

#include "engine/core/Routine.h"

#include <functional>
#include <string>
#include <string_view>

namespace dc {

class GameObject;
class RectTransform;
class World;
struct RoutineState;
struct InvokeState;

// Behaviour attached to a GameObject. The engine calls the entry points in
// Unity's order: Awake (when the object is first active) and OnEnable at once,
// Start before the component's first Update (in the next frame for components
// added during a frame), Update and LateUpdate every frame while active and
// enabled, OnDisable, and OnDestroy at the end of the frame of Destroy.
// An exception thrown by an entry point is logged and the frame goes on.
// A process-wide number per component type: GetComponent recognises a final
// class by it, without a dynamic_cast.
int NextComponentTypeNumber();
template <class T>
int ComponentTypeNumber() {
    static const int number = NextComponentTypeNumber();
    return number;
}

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // Components that do not override Update or LateUpdate cost nothing per
    // frame (the base versions take them off the list); an override must not
    // call the base version.
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}

    GameObject& gameObject() const { return *gameObject_; }
    RectTransform& transform() const;
    World& world() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an object that is active in the hierarchy, not destroyed.
    bool isActiveAndEnabled() const { return enabledNow_; }

    // Runs `routine` up to its first wait; stopped with this component, when
    // its object is deactivated, or by StopCoroutine. On an inactive object
    // nothing starts (a warning is logged) and an invalid handle is returned.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(Coroutine coroutine);
    void StopAllCoroutines();

    // Calls `fn` after `seconds` of scaled time. Calls with the same name may
    // be pending together; they keep running while the object is inactive
    // and end with the component.
    void Invoke(std::string_view name, float seconds, std::function<void()> fn);
    void InvokeRepeating(std::string_view name, float seconds, float repeatRate, std::function<void()> fn);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;
    bool IsInvoking() const;

private:
    friend class GameObject;
    friend class World;
    friend class Routines;
    friend class Invokes;
    template <int Component::*>
    friend class UpdateList;

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool enabledNow_ = false; // OnEnable delivered, OnDisable not yet
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false;
    bool noUpdate_ = false; // the base Update ran: not overridden
    bool noLateUpdate_ = false;
    int typeNumber_ = -1;  // of the concrete type, set by AddComponent
    int updateIndex_ = -1; // positions in the world's update lists
    int lateUpdateIndex_ = -1;
    RoutineState* routines_ = nullptr;
    InvokeState* invokes_ = nullptr;
};

} // namespace dc
