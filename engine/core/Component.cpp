/*
 * Forwards a component's requests to its world, whose routine and invoke schedulers file them
 * under the component. Enabling and starting a routine make that world the current one first,
 * because component code may run inside the call. The world is reached through the GameObject, so
 * these calls need the component to be attached.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

#include <atomic>

namespace dc {

int NextComponentTypeNumber() {
    // Atomic, so that types first numbered on different threads still get different numbers.
    static std::atomic<int> next{0};
    return next++;
}

RectTransform& Component::transform() const {
    return gameObject_->transform();
}
World& Component::world() const {
    return gameObject_->world();
}

void Component::Update() {
    noUpdate_ = true;
}
void Component::LateUpdate() {
    noLateUpdate_ = true;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    World::Scope scope(world());
    // The new flag is stored before this call, which is handed only the object's side of the
    // activity.
    world().ComponentActivity(*this, gameObject_->activeInHierarchy());
}

Coroutine Component::StartCoroutine(Routine routine) {
    World::Scope scope(world());
    return world().routines().Start(*this, std::move(routine));
}

void Component::StopCoroutine(Coroutine coroutine) {
    world().routines().Stop(coroutine);
}
void Component::StopAllCoroutines() {
    world().routines().StopAll(*this);
}

void Component::Invoke(std::string_view name, float seconds, std::function<void()> fn) {
    // A period of 0 marks a single call; InvokeRepeating turns 0 away, so the two kinds cannot be
    // mixed up.
    world().invokes().Add(*this, name, seconds, 0, std::move(fn));
}

void Component::InvokeRepeating(std::string_view name, float seconds, float repeatRate,
                                std::function<void()> fn) {
    if (repeatRate <= 0) {
        Debug::LogError("InvokeRepeating " + std::string(name) + ": the repeat rate must be above zero");
        return;
    }
    world().invokes().Add(*this, name, seconds, repeatRate, std::move(fn));
}

void Component::CancelInvoke(std::string_view name) {
    world().invokes().Cancel(*this, name);
}
void Component::CancelInvoke() {
    world().invokes().CancelAll(*this);
}
bool Component::IsInvoking(std::string_view name) const {
    return world().invokes().IsInvoking(*this, name);
}
bool Component::IsInvoking() const {
    return world().invokes().IsInvoking(*this);
}

} // namespace dc
